// SPDX-License-Identifier: MIT
#pragma once
// The three requests of the hosted leaderboard, one component each. Each keeps the
// parameters of its request in its fields, posts them as URL-encoded form fields to
// `leaderboardServiceUrl` + its path, and waits in a routine for the answer. A request
// that gets no answer, or a status of 400 or above, is posted again 5 seconds later
// (unscaled: a paused game goes on retrying), without limit, silently.
//
// A store and a rename live in their own copies of a template, kept across scene loads
// from their creation until the service answers, and then destroyed. The fetch lives
// on the controller's object for the whole run.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "ranking/lb_types.h"
#include "ranking/static_event.h"

namespace ranking {

// Paths below `leaderboardServiceUrl`.
inline constexpr const char* kStoreScorePath = "/api/v1/leaderboards/storescore";
inline constexpr const char* kGetAllScoresPath = "/api/v1/leaderboards/getallscores";
inline constexpr const char* kChangeUsernamePath = "/api/v1/leaderboards/changeusername";

// The float score as the form sends it: a whole number as its digits alone (11110 →
// "11110", 100000 → "100000"), any other as the shortest text that reads back as the
// same float ("12.5").
std::string scoreText(float score);

// What the three have in common: the post, the wait for its answer, the 5-second retry.
class LB_Request : public engine::Component {
    ZB_COMPONENT(LB_Request)
public:
    static constexpr double kRetrySeconds = 5.0;
    // Posts sent by this component so far (first tries and retries).
    int attempts() const { return attempts_; }

protected:
    struct Pending {
        bool done = false;
        engine::HttpAnswer answer;
    };
    // Posts the form now; `done` turns true in the frame its answer is handed over.
    // A routine waits for it with `while (!p->done) co_await engine::nextFrame();`.
    std::shared_ptr<Pending> post(const char* path, const std::vector<std::pair<std::string, std::string>>& fields);
    // Waits 5 unscaled seconds, then calls `again`.
    engine::Routine Queue();
    virtual void again() = 0;
    void onDestroy() override;

private:
    engine::HttpRequestId inFlight_ = 0;
    int attempts_ = 0;
};

class LB_StoreScore final : public LB_Request {
    ZB_COMPONENT(LB_StoreScore)
public:
    void StoreScore(float score, const std::string& username, int boardid, const std::string& KEY);
    static engine::Template makeTemplate();

private:
    void onCreate() override;
    void again() override { StoreScore(m_score, m_username, m_boardid, API_KEY); }
    engine::Routine WaitForRequest(float score, std::string username, int boardid);

    std::string API_KEY;
    std::string m_username;
    float m_score = 0.0f;
    int m_boardid = 0;
};

class LB_GetAllScores final : public LB_Request {
    ZB_COMPONENT(LB_GetAllScores)
public:
    // Raised when a fetch has finished: with the answer's list on success, with none
    // (nullptr) when the service refused it.
    static constexpr StaticEvent<const std::vector<LB_Entry>*> OnFinishedDelegate{};

    void GetAllScores(int boardid, const std::string& KEY);

private:
    void again() override { GetAllScores(m_boardid, API_KEY); }
    engine::Routine WaitForRequest();

    std::string API_KEY;
    int m_boardid = 0;
};

class LB_ChangeUsername final : public LB_Request {
    ZB_COMPONENT(LB_ChangeUsername)
public:
    // Raised when a rename has finished: OK with the answer's list, or the service's
    // code with none.
    static constexpr StaticEvent<LB_ChangeUsernameResult, const std::vector<LB_Entry>*> OnFinishedDelegate{};

    void ChangeUsername(const std::string& oldName, const std::string& newName, const std::string& KEY, int boardid);
    static engine::Template makeTemplate();

private:
    void onCreate() override;
    void again() override { ChangeUsername(m_old_username, m_new_username, API_KEY, m_boardid); }
    engine::Routine WaitForRequest();

    std::string API_KEY;
    int m_boardid = 0;
    std::string m_old_username;
    std::string m_new_username;
};

}  // namespace ranking
