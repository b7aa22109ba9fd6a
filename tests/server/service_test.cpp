// SPDX-License-Identifier: MIT
// The ranking service over real HTTP on loopback: the database's REST subset with its
// secret, and the leaderboard's form posts with their status codes.
#include "server/service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace server;
using nlohmann::json;

namespace {

// Members are destroyed in reverse order, so the client drops its connection before the service
// behind it goes away.
struct ServiceFixture : ::testing::Test {
    std::unique_ptr<Service> service;
    std::unique_ptr<httplib::Client> client;
    void SetUp() override {
        ServiceOptions o;
        o.secret = "S3CR3T";
        o.apiKey = "K3Y";
        o.boardId = 7;
        service = std::make_unique<Service>(o);
        // The service picks its port and returns it, and the client must be built with that
        // number. A fatal failure here in SetUp makes gtest skip the test body, so no test runs
        // with a null client.
        int port = service->start();
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    // A Result is false when no answer came at all, so tests check it before they use -> on it. An
    // HTTP error status still makes it true.
    httplib::Result get(const std::string& target) { return client->Get(target.c_str()); }
    httplib::Result post(const std::string& target, const std::string& body,
                         const char* type = "application/json") {
        return client->Post(target.c_str(), body, type);
    }
    // The leaderboard answers HTTP 200 even when it refuses a form, and the outcome is in
    // status.code of the body. With no answer this returns a null json: indexing that gives null
    // again, so the caller's comparison fails instead of crashing. EXPECT is used because gtest's
    // ASSERT macros cannot return from a function with a result.
    json board(const std::string& action, const std::string& form) {
        auto r = post("/api/v1/leaderboards/" + action, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        EXPECT_EQ(r->status, 200);
        return json::parse(r->body);
    }
};

}  // namespace

// The near misses matter most: "S3CR3" is the secret without its last character and "S3CR3TT" has
// one too many, so a comparison that stopped at the shorter length would let them in.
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
    // An empty path reads the whole tree: null here means that none of the refused posts above
    // left a node behind.
    EXPECT_TRUE(service->store().get({}).is_null());
    EXPECT_TRUE(sameSecret("abc", "abc"));
    for (const char* other : {"", "ab", "abd", "abcd", "xbc"}) EXPECT_FALSE(sameSecret(other, "abc")) << other;
    // Equality is not enough: two empty secrets do not match either.
    EXPECT_FALSE(sameSecret("", ""));
}

TEST_F(ServiceFixture, ReadsAndPushes) {
    // A node that does not exist is not an error: it reads as null with status 200.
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
    // Push keys sort as text in the order they were made, so the record with score 10 comes before
    // the one with 20. The literal body expected below relies on this, since a json object lists
    // its members by key.
    EXPECT_LT(keys[0], keys[1]);
    // Both address forms, compact and pretty.
    auto compact = get("/ranking/Scene01.json?auth=S3CR3T");
    auto pretty = get("/ranking/Scene01/.json?print=pretty&auth=S3CR3T");
    ASSERT_TRUE(compact && pretty);
    EXPECT_EQ(compact->body, R"({")" + keys[0] + R"(":{"name":"A","score":10},")" + keys[1] +
                                 R"(":{"name":"A","score":20}})");
    EXPECT_EQ(json::parse(pretty->body), json::parse(compact->body));
    // A line break and two spaces before a quote are found only in the indented form. The parse
    // above ignores white space and could not tell the two apart.
    EXPECT_NE(pretty->body.find("\n  \""), std::string::npos);
}

TEST_F(ServiceFixture, BadDataAndBadKeysAre400WithAnErrorBody) {
    // Forbidden characters are refused in the body's member names, nested ones too, and in the
    // path's segments after decoding: %23 is "#" and %2E%2E is "..". "%ZZ" is no valid escape at
    // all.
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
        // With exceptions turned off, a body that is not JSON parses to a discarded value, which
        // is no object, so the check below fails and prints the body instead of throwing.
        auto e = json::parse(r->body, nullptr, false);
        EXPECT_TRUE(e.is_object() && e["error"].is_string()) << r->body;
    }
    EXPECT_TRUE(service->store().get({}).is_null());
}

TEST_F(ServiceFixture, EncodedSegmentsStayInTheirOwnNode) {
    // "%252F" arrives as the key "%2F": one node, not a path.
    for (const char* segment : {"A%3FB", "A%20B", "%252F", "A%2523B"}) {
        // Segments are decoded exactly once. "%252F" becomes "%2F"; a second pass would turn it
        // into "/" and split or refuse the key.
        auto r = post(std::string("/ranking/") + segment + "/.json?auth=S3CR3T", R"({"name": "N", "score": 1})");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << segment;
    }
    auto all = service->store().get({"ranking"});
    std::vector<std::string> names;
    for (auto& [k, v] : all.items()) names.push_back(k);
    // Keys come out in byte order: "%" sorts before "A", and after the "A" a space comes before
    // "%", which comes before "?".
    EXPECT_EQ(names, (std::vector<std::string>{"%2F", "A B", "A%23B", "A?B"}));
}

TEST_F(ServiceFixture, LeaderboardStoresFetchesAndRenames) {
    // The form is URL-decoded before its values are read: below, "1.3e%2B01" is 1.3e+01, hence 13,
    // and the "+" in the name is a space.
    EXPECT_EQ(board("storescore", "api_key=K3Y&score=11110&username=Tavo_0815&board_id=7")["status"]["code"], 0);
    // A whole number as older clients wrote it is still one.
    EXPECT_EQ(board("storescore", "api_key=K3Y&score=1.3e%2B01&username=JO%C3%83O+X&board_id=7")["status"]["code"], 0);
    auto all = board("getallscores", "api_key=K3Y&board_id=7");
    EXPECT_EQ(all["status"]["code"], 0);
    ASSERT_EQ(all["ranking"].size(), 2u);
    EXPECT_EQ(all["ranking"][0], (json{{"score", 11110}, {"name", "Tavo_0815"}}));
    EXPECT_EQ(all["ranking"][1], (json{{"score", 13}, {"name", "JOÃO X"}}));

    auto renamed = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=Tavo_0815");
    EXPECT_EQ(renamed["status"]["code"], 0);
    EXPECT_EQ(renamed["ranking"][0]["name"], "Tavo_0816");
    // The same rename again finds no Tavo_0815 any more. The new name is in use as well, yet the
    // answer is -12, so the missing old name takes precedence. The next rename has an old name
    // that exists, and gets -13 for the new one being taken.
    auto again = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=Tavo_0815");
    EXPECT_EQ(again["status"]["code"], -12);
    EXPECT_TRUE(again["status"]["msg"].is_string());
    EXPECT_FALSE(again.contains("ranking"));
    auto taken = board("changeusername", "api_key=K3Y&board_id=7&new_name=Tavo_0816&old_name=JO%C3%83O+X");
    EXPECT_EQ(taken["status"]["code"], -13);

    // A wrong key and an absent one get the same code. A board other than the service's own is
    // -11, while a board id that is not a number is a malformed form, -1.
    const std::pair<const char*, int> refused[] = {
        {"api_key=nope&board_id=7", -2},
        {"board_id=7", -2},
        {"api_key=K3Y&board_id=8", -11},
        {"api_key=K3Y&board_id=x", -1},
    };
    for (auto& [form, code] : refused) EXPECT_EQ(board("getallscores", form)["status"]["code"], code) << form;
    // Each form has a valid key and board, so the code can only come from the name or the score:
    // one absent, a score that is no number, a fraction, negative or past 2^31 - 1, a control
    // character, or a name too long.
    for (const char* form : {"api_key=K3Y&board_id=7&username=A", "api_key=K3Y&board_id=7&username=A&score=abc",
                             "api_key=K3Y&board_id=7&username=A&score=1e20", "api_key=K3Y&board_id=7&score=1",
                             "api_key=K3Y&board_id=7&score=1&username=%01", "api_key=K3Y&board_id=7&username=A&score=12.6",
                             "api_key=K3Y&board_id=7&username=A&score=-1",
                             "api_key=K3Y&board_id=7&username=A&score=2147483648",
                             "api_key=K3Y&board_id=7&username=AAAAAAAAAAAAAAAAA&score=1"})
        EXPECT_EQ(board("storescore", form)["status"]["code"], -1) << form;
    // Still the two records stored at the start: the rename changed one in place and the refused
    // forms added none.
    EXPECT_EQ(service->store().scores(7, 100).size(), 2u);
}

// zamborel-server --web: the page's configuration hands the page keys of its own, which
// open the ranking as the operator's do; a folder's own config.json wins; without a
// web folder there is no configuration to read.
TEST(PageConfig, ThePageGetsItsOwnKeysAndTheyWork) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share the temporary folder out of each other's files.
    const fs::path page = fs::temp_directory_path() / ("zb_page_config_" + std::to_string(::getpid()));
    fs::create_directories(page);
    std::ofstream(page / "index.html") << "<html></html>";

    ServiceOptions o;
    o.secret = "OPERATOR";
    o.apiKey = "OPKEY";
    o.boardId = 3;
    o.webFolder = page.string();
    o.pageSecret = "PAGESECRET";
    o.pageApiKey = "PAGEKEY";
    Service service(o);
    const int port = service.start();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);

    auto config = client.Get("/config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    EXPECT_EQ(config->get_header_value("Cache-Control"), "no-store");
    const json c = json::parse(config->body);
    // The whole object is compared, so an extra member would fail too. The board id goes out as
    // text although the option is a number.
    EXPECT_EQ(c, (json{{"rankingDatabaseSecret", "PAGESECRET"}, {"leaderboardApiKey", "PAGEKEY"},
                       {"leaderboardBoardId", "3"}}));
    EXPECT_EQ(c.dump().find("OPERATOR"), std::string::npos);
    auto posted = client.Post("/config.json", "{}", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_NE(posted->status, 200);

    // Both secrets are accepted side by side; the page's does not replace the operator's.
    for (const char* secret : {"PAGESECRET", "OPERATOR"}) {
        auto p = client.Post((std::string("/ranking/Scene01/.json?auth=") + secret).c_str(),
                             R"({"name": "ANA", "score": 5})", "application/json");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->status, 200) << secret;
    }
    // The page's secret is compared in full as well: this one lacks its last letter.
    auto wrong = client.Get("/ranking/Scene01/.json?auth=PAGESECRE");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    for (const char* key : {"PAGEKEY", "OPKEY"}) {
        auto r = client.Post("/api/v1/leaderboards/getallscores", std::string("board_id=3&api_key=") + key,
                             "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(json::parse(r->body)["status"]["code"], 0) << key;
    }

    // The folder's own configuration (a hosted ranking, say) is served as it is.
    std::ofstream(page / "config.json") << R"({"rankingDatabaseUrl": "https://ranking.example"})";
    // The file was written while the service was running, after a generated answer had already
    // been sent, so the folder is looked at again on a later request. The temporary stream closes
    // at the end of its statement, so the file is complete by now.
    auto own = client.Get("/config.json");
    ASSERT_TRUE(own);
    EXPECT_EQ(json::parse(own->body), (json{{"rankingDatabaseUrl", "https://ranking.example"}}));
    // The service stops before the folder it serves is removed.
    service.stop();
    fs::remove_all(page);

    ServiceOptions bare;
    bare.secret = "OPERATOR";
    Service noPage(bare);
    const int barePort = noPage.start();
    ASSERT_GT(barePort, 0);
    // The temporary client lives only to the end of this statement, but the Result owns its
    // response and can be read afterwards.
    auto none = httplib::Client("127.0.0.1", barePort).Get("/config.json");
    ASSERT_TRUE(none);
    EXPECT_NE(none->status, 200);
}
