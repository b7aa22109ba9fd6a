// SPDX-License-Identifier: MIT
#include "engine/database.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/http.h"

namespace engine::database {

// ---- answers ------------------------------------------------------------------------

namespace {

using nlohmann::json;

// Asked before the body is looked at, so a refusal that carries a JSON error text is dropped
// rather than sent again. Other statuses, 404 and 500 among them, count as failures and use up
// retries.
bool refusal(int status) { return status == 400 || status == 401 || status == 403; }

// The body of a 200 that came whole, as JSON; discarded for anything else.
json answeredJson(const HttpAnswer& a) {
    if (!a.error.empty() || a.status != 200) return json(json::value_t::discarded);
    // With exceptions off, malformed text comes back as a discarded value. That differs from JSON
    // null, so a body of "null" still counts as an answer, for a read and for a set that sent
    // null.
    return json::parse(a.body, nullptr, false);
}

}  // namespace

WriteOutcome setOutcome(const HttpAnswer& answer, std::string_view sent) {
    if (refusal(answer.status)) return WriteOutcome::Refused;
    const json got = answeredJson(answer);
    if (got.is_discarded()) return WriteOutcome::Failed;
    // Compared as values: the database may write the same value with other spacing.
    const json want = json::parse(sent, nullptr, false);
    // An unparsable `sent` must be ruled out by itself, since it can never be confirmed. With
    // {"a":1} sent, an answer of { "a": 1 } is Stored and {"a":2} is Failed.
    return !want.is_discarded() && got == want ? WriteOutcome::Stored : WriteOutcome::Failed;
}

WriteOutcome pushOutcome(const HttpAnswer& answer, std::string* key) {
    if (refusal(answer.status)) return WriteOutcome::Refused;
    const json got = answeredJson(answer);
    if (!got.is_object() || got.size() != 1) return WriteOutcome::Failed;
    auto name = got.find("name");
    if (name == got.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return WriteOutcome::Failed;
    if (key) *key = name->get<std::string>();
    return WriteOutcome::Stored;
}

WriteOutcome readOutcome(const HttpAnswer& answer) {
    if (refusal(answer.status)) return WriteOutcome::Refused;
    return answeredJson(answer).is_discarded() ? WriteOutcome::Failed : WriteOutcome::Stored;
}

// ---- keys ---------------------------------------------------------------------------

std::string encodeKey(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(name.size());
    for (char ch : name) {
        // Plain char may be signed: a UTF-8 byte such as 0xC3 would then be negative, pass the
        // test for control characters and give a wrong index into kHex. As unsigned it is copied
        // unchanged.
        const auto c = static_cast<unsigned char>(ch);
        bool escape = c < 0x20 || c == 0x7F;
        switch (c) {
            case '.': case '$': case '#': case '[': case ']': case '/': case '%': escape = true; break;
            default: break;
        }
        // The high four bits come first: "a.b/c" becomes "a%2Eb%2Fc" and "50%" becomes "50%25".
        // Escaping "%" itself keeps the names "a.b" and "a%2Eb" apart.
        if (escape) {
            key += '%';
            key += kHex[c >> 4];
            key += kHex[c & 0x0F];
        } else {
            key += ch;
        }
    }
    return key;
}

std::string pathSegment(std::string_view name) { return encodeUriComponent(encodeKey(name)); }

// ---- references ---------------------------------------------------------------------

Reference::Reference(std::string_view address, std::string secret) : secret_(std::move(secret)) {
    if (std::size_t sep = address.find("://"); sep != std::string_view::npos) {
        scheme_ = std::string(address.substr(0, sep));
        address.remove_prefix(sep + 3);
    }
    appendSegments(address);
}

// Adds each non-empty piece between slashes to the location, so "host//a/" gives "host/a". A key
// holding "/" goes down several levels, which is why a name from outside has to go through
// pathSegment first.
void Reference::appendSegments(std::string_view path) {
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (!segment.empty()) {
            if (!location_.empty()) location_ += '/';
            location_.append(segment);
        }
        // The last segment ends the loop here. npos + 1 wraps to 0, so going on would remove
        // nothing from the path and loop forever.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
}

// The callbacks are copied as they stand now; ones added to the parent later do not reach the
// child. An empty key gives a reference to the same node.
Reference Reference::child(std::string_view key) const {
    Reference c;
    c.scheme_ = scheme_;
    c.location_ = location_;
    c.secret_ = secret_;
    c.readSuccess_ = readSuccess_;
    c.readFailure_ = readFailure_;
    c.appendSegments(key);
    return c;
}

std::string Reference::restUrl(std::string_view query) const {
    std::string url = scheme_ + "://" + location_ + "/.json";
    std::string params(query);
    // The query goes in as given, so its caller must have encoded it, while the secret is encoded
    // here to keep a "&" or "=" in it from splitting the parameter. Query "print=pretty" and
    // secret "s" end the URL with "?print=pretty&auth=s"; with both empty there is no "?".
    if (!secret_.empty()) {
        if (!params.empty()) params += '&';
        params += "auth=";
        params += encodeUriComponent(secret_);
    }
    if (!params.empty()) url += "?" + params;
    return url;
}

// ---- queues -------------------------------------------------------------------------

void RequestQueue::addRead(const Reference& ref, std::string query) { add({Kind::Read, ref, std::move(query), 0, {}, false}); }

void RequestQueue::addPush(const Reference& ref, std::string json, std::function<void()> onStored) {
    add({Kind::Push, ref, std::move(json), 0, std::move(onStored), false});
}

void RequestQueue::addSet(const Reference& ref, std::string json, std::function<void()> onStored) {
    add({Kind::Set, ref, std::move(json), 0, std::move(onStored), false});
}

void RequestQueue::add(Request r) {
    requests_.push_back(std::move(r));
    if (settings_.autoStart) started_ = true;
    // While a retry is due, a new request only joins the line; sending here would cut short the
    // wait of the first one. A queue without auto start collects requests until start().
    if (started_ && !running_ && retryAt_ < 0.0) send();
}

void RequestQueue::start() {
    started_ = true;
    if (!running_ && retryAt_ < 0.0 && !requests_.empty()) send();
}

void RequestQueue::send() {
    if (requests_.empty()) return;
    // The request stays at the front while it is on the wire, and its payload is left in place: a
    // retry sends it again, and a set's answer is compared with it.
    const Request& r = requests_.front();
    HttpRequest http = r.kind == Kind::Read   ? httpGet(r.ref.restUrl(r.payload))
                       : r.kind == Kind::Push ? jsonPost(r.ref.restUrl({}), r.payload)
                                              : jsonPut(r.ref.restUrl({}), r.payload);
    running_ = true;
    // The queue holds the only lasting owner of alive_, so once the queue is gone the pointer has
    // expired and a late answer returns before it touches `this`.
    std::weak_ptr<bool> alive = alive_;
    httpId_ = db_.http_.send(std::move(http), [this, alive](const HttpAnswer& a) {
        if (alive.expired()) return;
        answered(a);
    });
}

void RequestQueue::drop() {
    // Taken out of the queue before the callbacks run, so a callback that adds a request finds the
    // queue without this one.
    Request dropped = std::move(requests_.front());
    requests_.erase(requests_.begin());
    if (dropped.kind != Kind::Read) return;  // a write's loss is for its sender to keep track of
    const std::vector<Reference::ReadFailure> callbacks = dropped.ref.readFailure();
    for (auto& cb : callbacks)
        if (cb) cb(dropped.ref);
}

// Settles the front request in one of four ways: a 401 asks for the secret, a failure with tries
// left sets retryAt_, a final failure or refusal drops it, and success removes it and runs its
// callbacks. The first two keep it at the front, so order holds.
void RequestQueue::answered(const HttpAnswer& a) {
    running_ = false;
    httpId_ = 0;
    if (requests_.empty()) return;
    Request& r = requests_.front();
    const WriteOutcome outcome = r.kind == Kind::Read   ? readOutcome(a)
                                 : r.kind == Kind::Push ? pushOutcome(a)
                                                        : setOutcome(a, r.payload);
    if (outcome != WriteOutcome::Failed) db_.heardFrom();
    if (outcome == WriteOutcome::Refused && a.status == 401 && !r.secretAskedAgain) {
        // The key may have been made anew (a page's server that started again): asked
        // for once, and tried with it when it is another.
        r.secretAskedAgain = true;
        running_ = true;  // holds the queue until the answer
        std::weak_ptr<bool> alive = alive_;
        db_.askSecretAgain([this, alive](const std::string& secret) {
            if (alive.expired()) return;
            running_ = false;
            if (requests_.empty()) return;
            Request& front = requests_.front();
            if (!secret.empty() && secret != front.ref.secret()) {
                // Only the front request gets the new secret; those behind it keep their own and
                // each asks after its own 401. This try does not count towards the retry limit.
                front.ref.setSecret(secret);
            } else {
                drop();
            }
            if (!requests_.empty() && retryAt_ < 0.0) send();
        });
        return;
    }
    // A limit of 3 allows four sends in all: the first, then one for each retries value from 0 to
    // 2. The fourth failure falls through to the drop.
    if (outcome == WriteOutcome::Failed && r.retries < settings_.retryLimit) {
        ++r.retries;
        // From here running_ is false, and retryAt_ alone holds the queue until pump() reaches
        // that time. A failure at 10.0 with a wait of 1.0 is sent again from 11.0 on.
        retryAt_ = db_.clock_() + settings_.retryWaitSeconds;
        return;
    }
    if (outcome != WriteOutcome::Stored) {
        // Used up, or refused: dropped without a word, as the game asks.
        drop();
    } else {
        Request done = std::move(requests_.front());
        requests_.erase(requests_.begin());
        if (done.kind == Kind::Read) {
            const Snapshot snapshot{a.body};
            // A copy: a callback may add callbacks or requests.
            const std::vector<Reference::ReadCallback> callbacks = done.ref.readSuccess();
            for (auto& cb : callbacks)
                if (cb) cb(done.ref, snapshot);
        } else if (done.onStored) {
            done.onStored();
        }
    }
    // A callback above may have added a request and so started the next send already; without the
    // test of running_ two would be on the wire at once.
    if (!running_ && retryAt_ < 0.0 && !requests_.empty()) send();
}

void RequestQueue::pump(double now) {
    if (retryAt_ >= 0.0 && now >= retryAt_) {
        // Cleared before sending, because add() and start() hold back for as long as it is not
        // negative.
        retryAt_ = -1.0;
        if (!running_) send();
    }
}

RequestQueue::~RequestQueue() {
    *alive_ = false;
    if (httpId_ != 0) db_.http_.cancel(httpId_);
}

// ---- the client ---------------------------------------------------------------------

Database::Database(HttpClient& http, Clock clock) : http_(http), clock_(std::move(clock)) {}

Database::~Database() { *alive_ = false; }

void Database::askSecretAgain(std::function<void(const std::string&)> then) {
    if (!secretSource_) {
        then({});
        return;
    }
    // Queued before the source is called, since the source may answer before it returns.
    secretWaiters_.push_back(std::move(then));
    if (secretWaiters_.size() > 1) return;  // already asked: the answer goes to all
    std::weak_ptr<bool> alive = alive_;
    secretSource_([this, alive](const std::string& secret) {
        if (alive.expired()) return;
        // The list is emptied before anyone is told, so a waiter that asks again starts a new
        // round and does not change the list being walked.
        auto waiters = std::move(secretWaiters_);
        secretWaiters_.clear();
        for (auto& w : waiters) w(secret);
    });
}

// Ids count up from 1 and are not reused, so removing an old id cannot take away a newer listener.
int Database::addAnsweredListener(std::function<void()> fn) {
    answeredListeners_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void Database::removeAnsweredListener(int id) {
    std::erase_if(answeredListeners_, [id](const auto& l) { return l.first == id; });
}

void Database::heardFrom() {
    // A copy: a listener may send, and so add or remove listeners.
    auto listeners = answeredListeners_;
    for (auto& [id, fn] : listeners)
        if (fn) fn();
}

RequestQueue& Database::makeQueue(QueueSettings settings) {
    // Held by pointer, so a queue keeps its address when the vector grows; callers' references and
    // the callbacks of running requests rely on that.
    queues_.push_back(std::unique_ptr<RequestQueue>(new RequestQueue(*this, settings)));
    return *queues_.back();
}

void Database::pump() {
    const double now = clock_();
    // By index: a retry's send never adds queues, but keep to indices anyway.
    for (std::size_t i = 0; i < queues_.size(); ++i) queues_[i]->pump(now);
    // A queue waiting for a retry, or not started yet, still holds its requests and stays. One
    // that was made but given nothing goes here too, so add to a new queue before the next pump().
    std::erase_if(queues_, [](const std::unique_ptr<RequestQueue>& q) {
        return q->requests_.empty() && !q->running_;
    });
}

std::size_t Database::pendingRequests() const {
    std::size_t n = 0;
    for (auto& q : queues_) n += q->requests_.size();
    return n;
}

}  // namespace engine::database
