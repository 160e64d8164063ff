// Saving a connection from the connection editor keeps its password out of every file the
// program writes: the job log that is current after a job, and Error.log when the save fails.
#include <QDialog>
#include <QPlainTextEdit>
#include <filesystem>

#include "MainWindowFixture.h"
#include "core/ConnectionStringSyntax.h"
#include "ui/FormConnection.h"
#include "ui/FormEditConnections.h"

namespace vellumark::testing {
namespace {

// Passwords holding what ends a value, closes a brace or quotes a text.
const char* const kPasswords[] = {"Kestrel;Harrier7", "Osprey}Merlin;Falcon", "Heron'Swift;Tern}"};

// The pieces of a password that must not show anywhere: the whole, and what stands between the
// characters a naive reader splits on.
std::vector<std::string> Pieces(const std::string& password) {
    std::vector<std::string> pieces = {password};
    std::string piece;
    for (char c : password + ";") {
        if (c == ';' || c == '}' || c == '\'') {
            if (piece.size() >= 4) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    return pieces;
}

class ConnectionSecrets : public MainWindowFixture {
  protected:
    // Adds (or, with `edit`, updates the first) connection through the connections list and its
    // editor, with a connection string that holds `password` in braces.
    void Save(const std::string& password, bool edit) {
        FormEditConnections list(t.ctx, services, &Main());
        if (edit) list.findChild<QListWidget*>(QStringLiteral("ListConnections"))->setCurrentRow(0);
        services.onModal = [&](QDialog& editor) {
            auto* useString = editor.findChild<QCheckBox*>(QStringLiteral("CheckConnectionString"));
            if (!useString->isChecked()) useString->click();
            editor.findChild<QPlainTextEdit*>(QStringLiteral("TextConnectionString"))
                ->setPlainText(QString::fromStdString(
                    "Driver={FreeTDS};Server=s;UID=u;PWD=" + BraceConnectionValue(password) + ";"));
            editor.findChild<QPushButton*>(QStringLiteral("CommandOK"))->click();
        };
        list.findChild<QPushButton*>(edit ? QStringLiteral("CommandEditConnection")
                                          : QStringLiteral("CommandAddConnection"))
            ->click();
        list.reject();  // closing the list gives the main window back
    }

    // Every file of the program folder but the DataStore and its journal, which keep the
    // password by design.
    std::string EverythingWritten() {
        std::string all;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(t.ctx.ProgramFolder)) {
            if (!entry.is_regular_file() ||
                entry.path().filename().string().rfind("DataStore.db", 0) == 0)
                continue;
            all += ReadFile(entry.path().string());
        }
        return all;
    }
};

TEST_F(ConnectionSecrets, BracedPasswordsReachNoLogWhetherTheSaveWorksOrFails) {
    seed->Project("Sales");
    Main();
    SelectProject("Sales");

    // Before any job: a save that fails goes to Error.log with its statement.
    seed->Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON t_Connections BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    Save(kPasswords[0], false);
    ASSERT_NE(ReadFile(t.ctx.ErrorLogPath()).find("PWD=******"), std::string::npos)
        << ReadFile(t.ctx.ErrorLogPath());
    seed->Exec("DROP TRIGGER refuse");

    // After a job the job log stays current: every statement is written there.
    Button("CommandExtractProjectData")->click();
    ASSERT_FALSE(t.ctx.CurrentLogFile.empty());
    Save(kPasswords[1], false);
    ASSERT_EQ(seed->Count("SELECT count(*) FROM t_Connections"), 1);
    Save(kPasswords[2], true);
    seed->Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON t_Connections BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    Save(kPasswords[0], true);

    const std::string log = ReadFile(t.ctx.CurrentLogFile);
    EXPECT_NE(log.find("INSERT INTO t_Connections"), std::string::npos);
    EXPECT_NE(log.find("UPDATE t_Connections"), std::string::npos);
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    const std::string written = EverythingWritten();
    for (const char* password : kPasswords)
        for (const std::string& piece : Pieces(password))
            EXPECT_EQ(written.find(piece), std::string::npos) << piece;
    // The DataStore still holds the password as typed.
    EXPECT_EQ(seed->Text("SELECT ConnectionString FROM t_Connections"),
              "Driver={FreeTDS};Server=s;UID=u;PWD=" + BraceConnectionValue(kPasswords[2]) + ";");
}

}  // namespace
}  // namespace vellumark::testing
