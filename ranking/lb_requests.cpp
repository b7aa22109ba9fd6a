// SPDX-License-Identifier: MIT
#include "ranking/lb_requests.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"

namespace ranking {

using engine::Routine;

// The key is never listed: nothing outside the request should read it back.
ZB_DESCRIBE(LB_Request, engine::Component) {}
ZB_DESCRIBE(LB_StoreScore, LB_Request) {}
ZB_DESCRIBE(LB_GetAllScores, LB_Request) {}
ZB_DESCRIBE(LB_ChangeUsername, LB_Request) {}

std::string scoreText(float score) {
    // A whole number as its digits alone: the shortest form would write 100000 as
    // "1e+05", which a service that reads digits takes for 1.
    char buf[64];
    if (std::isfinite(score) && score == std::trunc(score)) {
        // A whole float's value is an integer exactly: "%.0f" writes every digit of it.
        const int n = std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(score));
        return n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<std::size_t>(n)) : "0";
    }
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// ---- the shared part --------------------------------------------------------------------

std::shared_ptr<LB_Request::Pending> LB_Request::post(const char* path,
                                                      const std::vector<std::pair<std::string, std::string>>& fields) {
    // Shared by the callback and the waiting routine, so either may end first; the callback
    // touches nothing of the component itself.
    auto pending = std::make_shared<Pending>();
    ++attempts_;
    inFlight_ = engine().http().send(engine::formPost(engine().services().leaderboardServiceUrl + path, fields),
                                     [pending](const engine::HttpAnswer& a) {
                                         pending->done = true;
                                         pending->answer = a;
                                     });
    // Handed over in a later frame, so the id is still the one in flight when it comes.
    return pending;
}

Routine LB_Request::Queue() {
    // The answer has already come, so onDestroy() has nothing to cancel during the wait.
    inFlight_ = 0;
    // Unscaled time, so a paused game does not hold up the retry.
    const double at = engine().time().unscaledTime + kRetrySeconds;
    while (engine().time().unscaledTime < at) co_await engine::nextFrame();
    again();
}

void LB_Request::onDestroy() {
    // An id of 0 means that no request is in flight.
    if (inFlight_ != 0) engine().http().cancel(inFlight_);
    inFlight_ = 0;
}

namespace {
// The service's status message goes to the log as a warning; a message that cannot be
// read is named as such.
void warnStatus(engine::Engine& e, const std::optional<RequestStatus>& s) {
    if (s) e.log().warning(logText(s->status.msg));
    else e.log().warning("leaderboard service: an answer that could not be read");
}
}  // namespace

// ---- store ----------------------------------------------------------------------------

engine::Template LB_StoreScore::makeTemplate() {
    return {"LeaderboardStoreScore", [](engine::Object& root) { root.add<LB_StoreScore>(); }};
}

// Keeps the object through a scene change, which would otherwise end the request halfway.
void LB_StoreScore::onCreate() { object().keepAcrossLoads(); }

void LB_StoreScore::StoreScore(float score, const std::string& username, int boardid, const std::string& KEY) {
    API_KEY = KEY;
    m_username = username;
    m_score = score;
    m_boardid = boardid;
    startRoutine(WaitForRequest(score, username, boardid));
}

// username is taken by value because the routine runs on after StoreScore() has returned, when a
// reference to the caller's string could dangle.
Routine LB_StoreScore::WaitForRequest(float score, std::string username, int boardid) {
    auto p = post(kStoreScorePath, {{"api_key", API_KEY},
                                    {"score", scoreText(score)},
                                    {"username", username},
                                    {"board_id", std::to_string(boardid)}});
    while (!p->done) co_await engine::nextFrame();
    // The object is left alive here, since the retry routine runs on it.
    if (!p->answer.ok()) {
        startRoutine(Queue());
        co_return;
    }
    // The answer is not read: a refused store goes unnoticed, as the service's client
    // has always done.
    scene().destroy(object());
}

// ---- fetch ----------------------------------------------------------------------------

void LB_GetAllScores::GetAllScores(int boardid, const std::string& KEY) {
    API_KEY = KEY;
    m_boardid = boardid;
    startRoutine(WaitForRequest());
}

// Ends in one of four ways: a failed post is queued again, an unreadable answer is only logged, a
// non-zero status is logged and reported as nullptr, and a zero status with a readable ranking is
// reported as a list.
Routine LB_GetAllScores::WaitForRequest() {
    auto p = post(kGetAllScoresPath, {{"api_key", API_KEY}, {"board_id", std::to_string(m_boardid)}});
    while (!p->done) co_await engine::nextFrame();
    if (!p->answer.ok()) {
        startRoutine(Queue());
        co_return;
    }
    auto status = readRequestStatus(p->answer.body);
    if (!status) {
        warnStatus(engine(), status);
        co_return;
    }
    if (status->status.code != 0) {
        warnStatus(engine(), status);
        // nullptr marks a failed fetch; LB_Controller then drops the list it holds.
        if (OnFinishedDelegate.hasListeners()) OnFinishedDelegate.invoke(nullptr);
        co_return;
    }
    // A fetch is for its list: a successful one hands the answer's ranking on.
    auto result = readLeaderboardResult(p->answer.body);
    if (!result) {
        warnStatus(engine(), std::nullopt);
        co_return;
    }
    // The pointer leads to this routine's local result, so a listener that wants the list later
    // has to copy it during the call.
    if (OnFinishedDelegate.hasListeners()) OnFinishedDelegate.invoke(&result->ranking);
}

// ---- rename ---------------------------------------------------------------------------

engine::Template LB_ChangeUsername::makeTemplate() {
    return {"LeaderboardChangeUsername", [](engine::Object& root) { root.add<LB_ChangeUsername>(); }};
}

void LB_ChangeUsername::onCreate() { object().keepAcrossLoads(); }

void LB_ChangeUsername::ChangeUsername(const std::string& oldName, const std::string& newName, const std::string& KEY,
                                       int boardid) {
    // Set before the routine starts, because WaitForRequest() reads these members instead of
    // taking parameters.
    m_old_username = oldName;
    m_new_username = newName;
    API_KEY = KEY;
    m_boardid = boardid;
    startRoutine(WaitForRequest());
}

Routine LB_ChangeUsername::WaitForRequest() {
    auto p = post(kChangeUsernamePath, {{"api_key", API_KEY},
                                        {"board_id", std::to_string(m_boardid)},
                                        {"new_name", m_new_username},
                                        {"old_name", m_old_username}});
    while (!p->done) co_await engine::nextFrame();
    if (!p->answer.ok()) {
        startRoutine(Queue());
        co_return;
    }
    // Answered, whatever it says: the request is over.
    scene().destroy(object());
    auto status = readRequestStatus(p->answer.body);
    if (!status) {
        warnStatus(engine(), status);
        co_return;
    }
    // The service's code is cast straight to the result type, so the enumerators must carry the
    // service's own numbers. No list goes with a refusal.
    if (status->status.code != 0) {
        warnStatus(engine(), status);
        if (OnFinishedDelegate.hasListeners())
            OnFinishedDelegate.invoke(static_cast<LB_ChangeUsernameResult>(status->status.code), nullptr);
        co_return;
    }
    // Status 0 alone is not enough: without a readable ranking the rename is logged and not
    // announced.
    auto result = readLeaderboardResult(p->answer.body);
    if (!result) {
        warnStatus(engine(), std::nullopt);
        co_return;
    }
    OnFinishedDelegate.invoke(LB_ChangeUsernameResult::OK, &result->ranking);
}

}  // namespace ranking
