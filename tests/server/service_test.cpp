// The ranking service over real HTTP on loopback: the database's REST subset with its
// secret, and the leaderboard's form posts with their status codes.
#include "server/service.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace server;
using nlohmann::json;

namespace {

struct ServiceFixture : ::testing::Test {
    std::unique_ptr<Service> service;
    std::unique_ptr<httplib::Client> client;
    void SetUp() override {
        ServiceOptions o;
        o.secret = "S3CR3T";
        o.apiKey = "K3Y";
        o.boardId = 7;
        service = std::make_unique<Service>(o);
        int port = service->start();
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    httplib::Result get(const std::string& target) { return client->Get(target.c_str()); }
    httplib::Result post(const std::string& target, const std::string& body,
                         const char* type = "application/json") {
        return client->Post(target.c_str(), body, type);
    }
    json board(const std::string& action, const std::string& form) {
        auto r = post("/api/v1/leaderboards/" + action, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        EXPECT_EQ(r->status, 200);
        return json::parse(r->body);
    }
};

}  // namespace

TEST_F(ServiceFixture, EveryDatabaseRequestNeedsTheSecret) {
    for (const char* target : {"/ranking/Scene01/.json", "/ranking/Scene01/.json?auth=wrong",
                               "/ranking/Scene01/.json?auth=S3CR3", "/ranking/Scene01/.json?auth=S3CR3TT",
                               "/.json?print=pretty"}) {
        auto g = get(target);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->status, 401) << target;
        EXPECT_EQ(g->body, R"({"error" : "Permission denied"})");
        auto p = post(target, R"({"name": "X", "score": 1})");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->status, 401) << target;
    }
    EXPECT_TRUE(service->store().get({}).is_null());
    EXPECT_TRUE(sameSecret("abc", "abc"));
    for (const char* other : {"", "ab", "abd", "abcd", "xbc"}) EXPECT_FALSE(sameSecret(other, "abc")) << other;
    EXPECT_FALSE(sameSecret("", ""));
}

TEST_F(ServiceFixture, ReadsAndPushes) {
    auto missing = get("/ranking/Scene01/.json?auth=S3CR3T");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 200);
    EXPECT_EQ(missing->body, "null");

    std::vector<std::string> keys;
    for (int score : {10, 20}) {
        auto r = post("/ranking/Scene01/.json?auth=S3CR3T", R"({"name": "A", "score": )" + std::to_string(score) + "}");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        auto answer = json::parse(r->body);
        ASSERT_TRUE(answer["name"].is_string());
        keys.push_back(answer["name"]);
        EXPECT_EQ(keys.back().size(), 20u);
    }
    EXPECT_LT(keys[0], keys[1]);
    // Both address forms, compact and pretty.
    auto compact = get("/ranking/Scene01.json?auth=S3CR3T");
    auto pretty = get("/ranking/Scene01/.json?print=pretty&auth=S3CR3T");
    ASSERT_TRUE(compact && pretty);
    EXPECT_EQ(compact->body, R"({")" + keys[0] + R"(":{"name":"A","score":10},")" + keys[1] +
                                 R"(":{"name":"A","score":20}})");
    EXPECT_EQ(json::parse(pretty->body), json::parse(compact->body));
    EXPECT_NE(pretty->body.find("\n  \""), std::string::npos);
}

TEST_F(ServiceFixture, BadDataAndBadKeysAre400WithAnErrorBody) {
    const std::pair<const char*, const char*> cases[] = {
        {"/ranking/Scene01/.json", R"({"name": "A", "score": )"},  // cut off
        {"/ranking/Scene01/.json", "not json"},
        {"/ranking/Scene01/.json", R"({"na.me": "A"})"},
        {"/ranking/Scene01/.json", R"({"a": {"b/c": 1}})"},
        {"/ranking/Scene01/.json", R"({"$x": 1})"},
        {"/ranking/A%2FB/.json", R"({"name": "A"})"},   // an encoded "/" stays a "/" in the key: refused
        {"/ranking/A%23B/.json", R"({"name": "A"})"},
        {"/ranking/%2E%2E/.json", R"({"name": "A"})"},
        {"/ranking/A%ZZ/.json", R"({"name": "A"})"},
    };
    for (auto& [path, body] : cases) {
        auto r = post(std::string(path) + "?auth=S3CR3T", body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << path << " " << body;
        auto e = json::parse(r->body, nullptr, false);
        EXPECT_TRUE(e.is_object() && e["error"].is_string()) << r->body;
    }
    EXPECT_TRUE(service->store().get({}).is_null());
}

TEST_F(ServiceFixture, EncodedSegmentsStayInTheirOwnNode) {
    // "%252F" arrives as the key "%2F": one node, not a path.
    for (const char* segment : {"A%3FB", "A%20B", "%252F", "A%2523B"}) {
        auto r = post(std::string("/ranking/") + segment + "/.json?auth=S3CR3T", R"({"name": "N", "score": 1})");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << segment;
    }
    auto all = service->store().get({"ranking"});
    std::vector<std::string> names;
    for (auto& [k, v] : all.items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"%2F", "A B", "A%23B", "A?B"}));
}

TEST_F(ServiceFixture, LeaderboardStoresFetchesAndRenames) {
    EXPECT_EQ(board("storescore", "api_key=K3Y&score=11110&username=Tavo_0815&board_id=7")["status"]["code"], 0);
    EXPECT_EQ(board("storescore", "api_key=K3Y&score=12.6&username=JO%C3%83O+X&board_id=7")["status"]["code"], 0);
    auto all = board("getallscores", "api_key=K3Y&board_id=7");
    EXPECT_EQ(all["status"]["code"], 0);
    ASSERT_EQ(all["ranking"].size(), 2u);
    EXPECT_EQ(all["ranking"][0], (json{{"score", 11110}, {"name", "Tavo_0815"}}));
    EXPECT_EQ(all["ranking"][1], (json{{"score", 13}, {"name", "JOÃO X"}}));

    auto renamed = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=Tavo_0815");
    EXPECT_EQ(renamed["status"]["code"], 0);
    EXPECT_EQ(renamed["ranking"][0]["name"], "Tavo_0816");
    auto again = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=Tavo_0815");
    EXPECT_EQ(again["status"]["code"], -12);
    EXPECT_TRUE(again["status"]["msg"].is_string());
    EXPECT_FALSE(again.contains("ranking"));
    auto taken = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=JO%C3%83O+X");
    EXPECT_EQ(taken["status"]["code"], -13);

    const std::pair<const char*, int> refused[] = {
        {"api_key=nope&board_id=7", -2},
        {"board_id=7", -2},
        {"api_key=K3Y&board_id=8", -11},
        {"api_key=K3Y&board_id=x", -1},
    };
    for (auto& [form, code] : refused) EXPECT_EQ(board("getallscores", form)["status"]["code"], code) << form;
    for (const char* form : {"api_key=K3Y&board_id=7&username=A", "api_key=K3Y&board_id=7&username=A&score=abc",
                             "api_key=K3Y&board_id=7&username=A&score=1e20", "api_key=K3Y&board_id=7&score=1",
                             "api_key=K3Y&board_id=7&score=1&username=%01"})
        EXPECT_EQ(board("storescore", form)["status"]["code"], -1) << form;
    EXPECT_EQ(service->store().scores(7, 100).size(), 2u);
}
