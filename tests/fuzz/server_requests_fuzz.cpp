// SPDX-License-Identifier: MIT
// Any bytes as what a client sends the ranking service: a head that is refused, or a
// request handled to an answer with a status, and the ranking as it must stay whatever
// comes: only records of the right shape, written once, and never more of a map than
// it keeps.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/http_server.h"
#include "server/service.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr std::size_t kKeep = 3;

server::Service& service() {
    static std::unique_ptr<server::Service> s = [] {
        server::ServiceOptions o;
        o.secret = "S";
        o.apiKey = "K";
        o.keepBest = kKeep;
        o.recordsPerMinute = 0;
        return std::make_unique<server::Service>(o);
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    server::HttpServerOptions options;
    server::RequestHead head = server::readRequestHead(std::string_view(bytes).substr(0, end), options);
    if (head.refusal != 0) {
        check(head.refusal >= 400 && head.refusal < 600 && !head.why.empty());
        return 0;
    }
    check(head.bodyLength <= options.maxBodyBytes);
    head.request.body = bytes.substr(end + 4, head.bodyLength);
    head.request.peer = "127.0.0.1";
    const server::HttpServerResponse r = service().respond(head.request);
    check(r.status >= 200 && r.status < 600);

    // Whatever was asked, every map holds at most what it keeps, each of its records
    // of the one shape.
    const nlohmann::ordered_json ranking = service().store().get({"ranking"});
    if (ranking.is_object()) {
        for (auto& [map, records] : ranking.items()) {
            check(records.is_object() && records.size() <= kKeep);
            for (auto& [key, record] : records.items()) {
                std::string why;
                check(server::readRankingRecord(nlohmann::json(record), why).has_value());
            }
        }
    }
    return 0;
}
