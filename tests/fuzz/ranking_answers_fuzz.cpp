// SPDX-License-Identifier: MIT
// Any bytes as an answer of the ranking database or of the hosted leaderboard: read or
// refused without a fault, and what is read holds together. A node of records turns
// into a ranking document that reads back with one entry per record after the seed; a
// ranking document writes out and reads back the same; a write counts as stored only
// when the bytes are the very record sent; and what a row shows of a name stays inside
// the row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/database.h"
#include "engine/http.h"
#include "ranking/lb_types.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto records = ranking::readScoreRecords(text)) {
        std::string document = R"({"ranking" : [{"name": "AAA", "score": 1})";
        for (const ranking::User& u : *records) document += "," + ranking::scoreRecordText(u.name, u.score);
        document += "]}";
        auto assembled = ranking::readLeaderboardResult(document);
        check(assembled && assembled->ranking.size() == records->size() + 1);
        for (const ranking::LB_Entry& e : assembled->ranking) {
            const std::string shown = ranking::shownName(e.name);
            check(shown.find('\n') == std::string::npos && shown.size() <= 16 * 4 + 3);
        }
    }
    if (auto result = ranking::readLeaderboardResult(text)) {
        auto again = ranking::readLeaderboardResult(ranking::leaderboardResultText(*result));
        check(again && again->ranking.size() == result->ranking.size());
    }
    if (auto status = ranking::readRequestStatus(text)) {
        const std::string line = ranking::logText(status->status.msg);
        check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
    }

    engine::HttpAnswer answer;
    answer.status = 200;
    answer.body = text;
    const std::string sent = ranking::scoreRecordText("ZÉ", 120);
    if (engine::database::setOutcome(answer, sent) == engine::database::WriteOutcome::Stored) {
        auto back = ranking::readScoreRecords("{\"k\": " + text + "}");
        check(back && back->size() == 1 && (*back)[0].name == "ZÉ" && (*back)[0].score == 120);
    }
    std::string key;
    if (engine::database::pushOutcome(answer, &key) == engine::database::WriteOutcome::Stored) check(!key.empty());
    engine::database::readOutcome(answer);
    return 0;
}
