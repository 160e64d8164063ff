#include "extract/StatementPipeline.h"

#include <cstdlib>

#include "core/Text.h"
#include "extract/ServerStatementTrace.h"

namespace vellumark {

BatchLimits BatchLimitsFor(const std::string& setting) {
    BatchLimits limits;
    limits.statements = kDefaultBatchStatements;
    limits.bytes = kDefaultBatchBytes;
    const std::string value = ToLowerAscii(Trim(setting));
    if (value.empty() || value == "on") return limits;
    if (value == "off") {
        limits.statements = 1;
        return limits;
    }
    limits.statements = std::atoi(value.c_str());
    return limits;
}

StatementPipeline::StatementPipeline(ServerConnection& server, BatchLimits limits,
                                     std::function<bool(ServerConnection&)> reopen)
    : server_(server), limits_(limits), reopen_(std::move(reopen)) {}

StatementPipeline::~StatementPipeline() {
    if (second_) second_->Close();
}

void StatementPipeline::Ahead(const std::vector<std::string>& statements) {
    if (!On() || lostAhead_ || !server_.IsOpen()) return;
    std::size_t next = 0;
    while (next < statements.size()) {
        // One request: up to the statement limit, and within the byte limit unless a single
        // statement is larger on its own.
        std::vector<std::string> request;
        std::size_t bytes = 0;
        while (next < statements.size() &&
               request.size() < static_cast<std::size_t>(limits_.statements)) {
            const std::size_t size = statements[next].size() + 48;  // with its marker
            if (!request.empty() && limits_.bytes > 0 && bytes + size > limits_.bytes) break;
            bytes += size;
            request.push_back(statements[next++]);
        }
        if (trace_) trace_->RequestSent(request.size());
        ServerConnection::Answers got = server_.AskAll(request);
        for (std::size_t i = 0; i < request.size(); ++i) {
            if (!got.answers[i]) continue;
            if (got.brokeAt == i) {
                // Reading broke off in this statement, most likely because the connection
                // went: nothing more is sent ahead on it.
                lostAhead_ = true;
                lostStatement_ = request[i];
                lostAnswer_ = std::move(*got.answers[i]);
                return;
            }
            Keep(request[i], std::move(*got.answers[i]));
        }
        // Lost where no statement's answer tells: the stage finds out on its next statement
        // that was not answered.
        if (!server_.IsOpen()) return;
    }
}

void StatementPipeline::Keep(const std::string& statement, ServerConnection::Answer answer) {
    waiting_[statement].push_back(std::move(answer));
}

const ServerConnection::Answer* StatementPipeline::Peek(const std::string& statement) const {
    auto found = waiting_.find(statement);
    if (found == waiting_.end() || found->second.empty()) return nullptr;
    return &found->second.front();
}

ServerConnection::Answer StatementPipeline::Direct(ServerConnection& connection,
                                                   const std::string& statement) {
    if (trace_) trace_->RequestSent(1);
    return connection.Ask(statement);
}

ServerConnection::Answer StatementPipeline::Ask(const std::string& statement) {
    if (!lostReached_) {
        auto found = waiting_.find(statement);
        if (found != waiting_.end() && !found->second.empty()) {
            ServerConnection::Answer answer = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty()) waiting_.erase(found);
            return answer;
        }
    }
    if (!lostAhead_ || lostReached_) return Direct(server_, statement);
    if (!lostStatement_.empty() && statement == lostStatement_) {
        // The stage has got to the statement the connection was lost in.
        lostReached_ = true;
        waiting_.clear();
        return std::move(lostAnswer_);
    }
    // A statement the stage runs before that one: it would have had its answer.
    if (!secondTried_) {
        secondTried_ = true;
        auto second = std::make_unique<ServerConnection>();
        if (reopen_ && reopen_(*second)) second_ = std::move(second);
    }
    if (second_ && second_->IsOpen()) return Direct(*second_, statement);
    return Direct(server_, statement);
}

void StatementPipeline::Forget() {
    waiting_.clear();
}

}  // namespace vellumark
