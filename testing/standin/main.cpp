// vellumark-standin --catalog FILE [--port N] [--host 127.0.0.1] [--server NAME] [--verbose]
//                   [--encryption off|on|not-supported] [--certificate PEM [--key PEM]]
//                   [--write-certificate PEM] [--record-received FILE]
// Serves the catalogue file over TDS; prints "listening on HOST:PORT" on its own line once it
// accepts connections; stops cleanly on SIGTERM or SIGINT.

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "Catalogue.h"
#include "Server.h"

namespace {

// Holds the server's wake descriptor while Serve runs, and -1 otherwise. OnSignal reads it.
int g_wakeFd = -1;

// Only writes one byte to the wake descriptor, which is a call allowed inside a signal handler. It
// does nothing when no server is set.
void OnSignal(int) {
    char c = 1;
    if (g_wakeFd >= 0) [[maybe_unused]]
        auto n = ::write(g_wakeFd, &c, 1);
}

int Usage(const char* msg) {
    if (msg) std::cerr << "vellumark-standin: " << msg << "\n";
    std::cerr << "usage: vellumark-standin --catalog FILE [--port N] [--host 127.0.0.1] "
                 "[--server NAME] [--verbose]\n"
                 "         [--encryption off|on|not-supported] [--certificate PEM [--key PEM]]\n"
                 "         [--write-certificate PEM] [--record-received FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellumark::standin;
    std::string catalog, host = "127.0.0.1";
    long port = 0;
    SessionOptions options;
    std::string certificate, key, writeCertificate, record;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and advances i past it. Returns false when
        // the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--catalog" || a == "--catalogue") {
            if (!value(catalog)) return Usage("--catalog needs a file");
        } else if (a == "--port") {
            if (!value(v)) return Usage("--port needs a number");
            try {
                port = std::stol(v);
            } catch (...) {
                return Usage("--port needs a number");
            }
            // Port 0 is accepted. The port printed later is the one Listen returns, not the one
            // requested.
            if (port < 0 || port > 65535) return Usage("--port must be 0..65535");
        } else if (a == "--host") {
            if (!value(host)) return Usage("--host needs an address");
        } else if (a == "--server") {
            if (!value(options.forcedServer)) return Usage("--server needs a name");
        } else if (a == "--encryption") {
            if (!value(v)) return Usage("--encryption needs off, on or not-supported");
            options.encryption = ParseEncryptionSetting(v);
            // A result that tests false means the word was not one of the three accepted.
            if (!options.encryption) return Usage("--encryption needs off, on or not-supported");
        } else if (a == "--certificate") {
            if (!value(certificate)) return Usage("--certificate needs a PEM file");
        } else if (a == "--key") {
            if (!value(key)) return Usage("--key needs a PEM file");
        } else if (a == "--write-certificate") {
            if (!value(writeCertificate)) return Usage("--write-certificate needs a file");
        } else if (a == "--record-received") {
            if (!value(record)) return Usage("--record-received needs a file");
        } else if (a == "--verbose" || a == "-v") {
            options.verbose = true;
        } else if (a == "--help" || a == "-h") {
            Usage(nullptr);
            return 0;
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (catalog.empty()) return Usage("--catalog is required");

    Catalogue cat;
    try {
        cat = LoadCatalogueFile(catalog);
    } catch (const std::exception& e) {
        std::cerr << "vellumark-standin: " << catalog << ": " << e.what() << "\n";
        return 1;
    }
    try {
        // True when any server in the catalogue, under these options, uses anything other than
        // NotSupported. In that case a certificate is needed.
        bool offers = false;
        for (const Server& s : cat.servers)
            offers = offers || EffectiveEncryption(options, s) != EncryptionSetting::NotSupported;
        // A certificate given is used; otherwise one is made now, for this run only.
        if (!certificate.empty())
            options.tls = TlsContext::FromFiles(certificate, key);
        else if (offers || !writeCertificate.empty())
            options.tls = TlsContext::SelfSigned(cat.servers.empty() ? "localhost"
                                                                     : cat.servers.front().name);
        if (!writeCertificate.empty()) {
            std::ofstream out(writeCertificate, std::ios::binary | std::ios::trunc);
            out << options.tls->CertificatePem();
            if (!out.flush()) throw std::runtime_error("cannot write " + writeCertificate);
        }
        if (!record.empty()) options.recorder = std::make_shared<ReceivedBytesRecorder>(record);
        // The catalogue is moved into the server, and cat is not used after this.
        StandinServer server(std::move(cat), options);
        std::uint16_t bound = server.Listen(host, static_cast<std::uint16_t>(port));
        // Set after Listen and before the handlers are installed, so a handled signal always finds
        // a descriptor.
        g_wakeFd = server.WakeFd();
        // SIGTERM and SIGINT go to OnSignal. SIGPIPE is ignored, so writing to a peer that has
        // gone away fails with an error instead of ending the process.
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        ::signal(SIGPIPE, SIG_IGN);
        // std::endl flushes, so a process waiting for this line sees it as soon as connections can
        // be accepted.
        std::cout << "listening on " << host << ":" << bound << std::endl;
        server.Serve();
        // Cleared before the server is destroyed at the end of this block, so a late signal does
        // not write to its closed descriptor.
        g_wakeFd = -1;
    } catch (const std::exception& e) {
        std::cerr << "vellumark-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
