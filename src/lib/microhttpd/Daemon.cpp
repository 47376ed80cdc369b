#include "lib/microhttpd/Daemon.h"

#include "lib/microhttpd/ConnectionWatch.h"
#include "lib/microhttpd/Listener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <string_view>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

namespace zarnu::mhd {

namespace {

// A reply that is given after the handler returned.
struct Pending {
    MHD_Connection* connection = nullptr;
    bool suspended = false;
    bool answered = false;
    std::optional<Response> response;
};

// One request on a connection, from its request line to its completion.
struct Call {
    std::string uri; // as sent, query included
    bool headersChecked = false;
    bool tooBig = false;
    std::size_t dropped = 0; // body bytes beyond the limit
    std::string body;
    std::shared_ptr<Pending> pending;
};

// How far beyond the body limit a chunked body is read before it is cut, in
// multiples of the limit.
constexpr std::size_t kDroppedBodies = 16;

std::unique_ptr<Call> MakeCall(const char* uri) {
    auto call = std::make_unique<Call>();
    call->uri = uri;
    return call;
}

Response Unavailable() {
    Response r;
    r.status = 503;
    r.body = "Shutting down\n";
    return r;
}

Response InternalError() {
    Response r;
    r.status = 500;
    r.body = "Internal server error\n";
    return r;
}

struct ResponseDeleter {
    void operator()(MHD_Response* r) const noexcept { MHD_destroy_response(r); }
};

} // namespace

// An event stream's connection between the server library's calls.
struct Daemon::Stream {
    Daemon::State* state;
    MHD_Connection* connection;
    std::shared_ptr<BodySource> source;
    std::string left; // taken from the source, not yet sent
    std::size_t sent = 0;
    bool suspended = false; // guarded by the state's mutex
};

namespace {

ssize_t ReadStream(void* cls, std::uint64_t, char* buf, std::size_t max) noexcept;
void FreeStream(void* cls) noexcept;

MHD_Response* CreateMhdResponse(Daemon::State& state, MHD_Connection* connection,
                                const Response& r);

MHD_Result Send(MHD_Connection* connection, const Response& r, Daemon::State* state = nullptr) {
    std::unique_ptr<MHD_Response, ResponseDeleter> m(
        r.stream && state
            ? CreateMhdResponse(*state, connection, r)
            : MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()),
                                              MHD_RESPMEM_MUST_COPY));
    if (!m)
        return MHD_NO;
    MHD_add_response_header(m.get(), MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.c_str());
    for (const auto& [name, value] : r.headers)
        MHD_add_response_header(m.get(), name.c_str(), value.c_str());
    return MHD_queue_response(connection, r.status, m.get());
}

MHD_Result Plain(MHD_Connection* connection, unsigned status, std::string text) {
    Response r;
    r.status = status;
    r.body = std::move(text);
    return Send(connection, r);
}

MHD_Result Collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<Fields*>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

Fields Values(MHD_Connection* connection, MHD_ValueKind kind) {
    Fields fields;
    MHD_get_connection_values(connection, kind, Collect, &fields);
    return fields;
}

// The size of the request line and header lines as sent.
std::size_t HeaderBytes(MHD_Connection* connection, const Call& call, const char* method,
                        const char* version) {
    std::size_t bytes = std::strlen(method) + 1 + call.uri.size() + 1 + std::strlen(version) + 2;
    MHD_get_connection_values_n(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char*, std::size_t keySize, const char*,
           std::size_t valueSize) {
            *static_cast<std::size_t*>(cls) += keySize + 2 + valueSize + 2;
            return MHD_YES;
        },
        &bytes);
    return bytes;
}

// Whether a Transfer-Encoding names chunked alone, the one coding taken.
bool IsChunked(std::string_view coding) {
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
        coding.remove_prefix(1);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
        coding.remove_suffix(1);
    static constexpr std::string_view kChunked = "chunked";
    return coding.size() == kChunked.size() &&
           std::equal(coding.begin(), coding.end(), kChunked.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

std::string ClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    } else if (a->sa_family == AF_INET6) {
        const in6_addr& in6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        // An IPv4 phone on the dual socket is known by its IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&in6))
            inet_ntop(AF_INET, in6.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &in6, text, sizeof text);
    }
    return text;
}

} // namespace

struct Daemon::State : std::enable_shared_from_this<Daemon::State> {
    Limits limits;
    Handler handler;
    unsigned capacity;
    ConnectionWatch watch{limits.timeout, limits.idle, capacity};
    MHD_Daemon* daemon = nullptr;

    // Held by whoever resumes a connection, so the daemon cannot stop meanwhile;
    // never taken on the daemon's thread, which holds locks of its own then.
    std::mutex lifeMutex;
    // Guards the fields below; taken on every thread.
    std::mutex mutex;
    bool stopping = false;
    std::set<std::shared_ptr<Pending>> waiting;
    std::set<Stream*> streams;
    std::uint64_t wakes = 0; // counts WakeStreams()
    // The request in progress on each connection; only the daemon's thread
    // touches it.
    std::unordered_map<MHD_Connection*, std::unique_ptr<Call>> calls;

    State(const Limits& l, Handler h, unsigned c) : limits(l), handler(std::move(h)), capacity(c) {}

    MHD_Result Access(MHD_Connection* connection, const char* url, const char* method,
                      const char* version, const char* data, std::size_t* size, void** context);
    void Answer(const std::shared_ptr<Pending>& pending, Response response);
    void WakeStreams();
    void Stop();
};

namespace {

MHD_Response* CreateMhdResponse(Daemon::State& state, MHD_Connection* connection,
                                const Response& r) {
    auto stream = std::make_unique<Daemon::Stream>(
        Daemon::Stream{&state, connection, r.stream, {}, 0, false});
    MHD_Response* m = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, ReadStream,
                                                        stream.get(), FreeStream);
    if (!m)
        return nullptr;
    {
        std::lock_guard lock(state.mutex);
        state.streams.insert(stream.get());
    }
    // The state's list owns the stream now; the completion handler frees it.
    static_cast<void>(stream.release());
    // The stream's pauses are the server's, not the client's.
    state.watch.SetWaiting(connection, true);
    return m;
}

ssize_t ReadStream(void* cls, std::uint64_t, char* buf, std::size_t max) noexcept {
    auto& stream = *static_cast<Daemon::Stream*>(cls);
    Daemon::State& state = *stream.state;
    try {
        for (;;) {
            if (stream.sent < stream.left.size()) {
                const std::size_t n = std::min(max, stream.left.size() - stream.sent);
                std::copy_n(stream.left.data() + stream.sent, n, buf);
                stream.sent += n;
                return static_cast<ssize_t>(n);
            }
            std::uint64_t wakes;
            {
                std::lock_guard lock(state.mutex);
                if (state.stopping)
                    return MHD_CONTENT_READER_END_OF_STREAM;
                wakes = state.wakes;
            }
            std::optional<std::string> next = stream.source->Next();
            if (!next)
                return MHD_CONTENT_READER_END_OF_STREAM;
            if (!next->empty()) {
                stream.left = std::move(*next);
                stream.sent = 0;
                continue;
            }
            {
                std::lock_guard lock(state.mutex);
                if (state.wakes != wakes || state.stopping)
                    continue; // woken meanwhile: ask again
                stream.suspended = true;
            }
            // Returning 0 without suspending would make the server's thread spin.
            MHD_suspend_connection(stream.connection);
            return 0;
        }
    } catch (...) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
}

void FreeStream(void* cls) noexcept {
    auto* stream = static_cast<Daemon::Stream*>(cls);
    {
        std::lock_guard lock(stream->state->mutex);
        stream->state->streams.erase(stream);
    }
    delete stream;
}

} // namespace

void Daemon::State::WakeStreams() {
    std::lock_guard life(lifeMutex);
    std::vector<MHD_Connection*> resume;
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        ++wakes;
        for (Stream* s : streams)
            if (s->suspended) {
                s->suspended = false;
                resume.push_back(s->connection);
            }
    }
    for (MHD_Connection* c : resume)
        MHD_resume_connection(c);
}

MHD_Result Daemon::State::Access(MHD_Connection* connection, const char* url, const char* method,
                                 const char* version, const char* data, std::size_t* size,
                                 void** context) {
    if (!*context) {
        auto& slot = calls[connection];
        slot = MakeCall(url);
        *context = slot.get();
    }
    Call& call = *static_cast<Call*>(*context);
    if (!call.headersChecked) {
        call.headersChecked = true;
        if (HeaderBytes(connection, call, method, version) > limits.headerBytes)
            return Plain(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                         "Request header too large\n");
        // A body in a coding of its own could not even be delimited: refused
        // at once rather than read until the cut.
        if (const char* coding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_TRANSFER_ENCODING);
            coding && !IsChunked(coding))
            return Plain(connection, MHD_HTTP_NOT_IMPLEMENTED, "Transfer coding not supported\n");
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length && std::strtoull(length, nullptr, 10) > limits.bodyBytes)
            return Plain(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");
        return MHD_YES;
    }
    if (*size != 0) {
        // The library takes an answer only before the body or after all of
        // it, and a chunked body has no length to refuse beforehand: what
        // comes beyond the limit is read and dropped, answered 413 at its
        // end, and cut when it goes on far beyond.
        if (call.body.size() + *size > limits.bodyBytes) {
            call.tooBig = true;
            call.dropped += *size;
            call.body.clear();
            *size = 0;
            return call.dropped > kDroppedBodies * limits.bodyBytes ? MHD_NO : MHD_YES;
        }
        call.body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    if (call.tooBig)
        return Plain(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Request body too large\n");

    if (call.pending) { // resumed with its answer
        std::unique_lock lock(mutex);
        Response r = std::move(call.pending->response).value_or(Unavailable());
        lock.unlock();
        watch.SetWaiting(connection, false);
        return Send(connection, r, this);
    }

    Request request;
    request.method = method;
    request.path = url;
    request.clientAddress = ClientAddress(connection);
    request.query = Values(connection, MHD_GET_ARGUMENT_KIND);
    request.headers = Values(connection, MHD_HEADER_KIND);
    request.cookies = Values(connection, MHD_COOKIE_KIND);
    request.body = std::move(call.body);

    auto pending = std::make_shared<Pending>();
    pending->connection = connection;
    call.pending = pending;
    try {
        handler(request, [weak = weak_from_this(), pending](Response r) {
            if (auto self = weak.lock())
                self->Answer(pending, std::move(r));
        });
    } catch (...) {
        // A handler that fails answers 500, unless it answered before.
        Answer(pending, InternalError());
    }

    std::unique_lock lock(mutex);
    if (pending->answered || stopping) {
        pending->answered = true;
        Response r = std::move(pending->response).value_or(Unavailable());
        lock.unlock();
        return Send(connection, r, this);
    }
    pending->suspended = true;
    waiting.insert(pending);
    lock.unlock();
    watch.SetWaiting(connection, true);
    MHD_suspend_connection(connection);
    return MHD_YES;
}

void Daemon::State::Answer(const std::shared_ptr<Pending>& pending, Response response) {
    std::lock_guard life(lifeMutex);
    bool resume = false;
    {
        std::lock_guard lock(mutex);
        if (pending->answered)
            return;
        pending->answered = true;
        pending->response = std::move(response);
        resume = pending->suspended;
        pending->suspended = false;
        waiting.erase(pending);
    }
    if (resume)
        MHD_resume_connection(pending->connection);
}

void Daemon::State::Stop() {
    {
        std::lock_guard life(lifeMutex);
        std::set<std::shared_ptr<Pending>> left;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            left.swap(waiting);
            for (const auto& p : left) {
                p->answered = true;
                p->suspended = false;
                p->response = Unavailable();
            }
        }
        std::vector<MHD_Connection*> parked;
        {
            std::lock_guard lock(mutex);
            for (Stream* st : streams)
                if (st->suspended) {
                    st->suspended = false;
                    parked.push_back(st->connection);
                }
        }
        // Stopping with suspended connections is not allowed.
        for (const auto& p : left)
            MHD_resume_connection(p->connection);
        for (MHD_Connection* c : parked)
            MHD_resume_connection(c);
    }
    MHD_stop_daemon(daemon);
    daemon = nullptr;
}

namespace {

// libmicrohttpd's callbacks: no exception may unwind through the library.
// What still fails (out of memory) closes the connection: MHD_NO, or no call.

MHD_Result OnAccess(void* cls, MHD_Connection* connection, const char* url, const char* method,
                    const char* version, const char* data, std::size_t* size,
                    void** context) noexcept {
    try {
        return static_cast<Daemon::State*>(cls)->Access(connection, url, method, version, data,
                                                        size, context);
    } catch (...) {
        return MHD_NO;
    }
}

void* OnUri(void* cls, const char* uri, MHD_Connection* connection) noexcept {
    try {
        auto* state = static_cast<Daemon::State*>(cls);
        state->watch.Began(connection);
        auto& slot = state->calls[connection];
        slot = MakeCall(uri ? uri : "");
        return slot.get();
    } catch (...) {
        return nullptr; // OnAccess makes the call then
    }
}

void OnCompleted(void* cls, MHD_Connection* connection, void** context,
                 MHD_RequestTerminationCode) noexcept {
    // The call itself goes with the next request or with the connection.
    *context = nullptr;
    try {
        static_cast<Daemon::State*>(cls)->watch.Restart(connection);
    } catch (...) {
    }
}

void OnConnection(void* cls, MHD_Connection* connection, void**,
                  MHD_ConnectionNotificationCode code) noexcept {
    auto* state = static_cast<Daemon::State*>(cls);
    ConnectionWatch& watch = state->watch;
    try {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (info)
                watch.Opened(connection, info->connect_fd);
        } else {
            watch.Closed(connection);
            state->calls.erase(connection);
        }
    } catch (...) {
    }
}

// What the server library keeps per header line beside its text (its list
// node, rounded up).
constexpr std::size_t kHeaderRecord = 64;

// Connections the server library takes beyond the capacity: the watch cuts
// the oldest waiting one for each, so accepting never stops.
constexpr unsigned kRoomToMake = 16;
// Descriptors kept for everything else of the jukebox (files, sound, D-Bus).
constexpr rlim_t kOtherDescriptors = 128;

// The descriptor limit raised as far as allowed, and what it leaves for the
// guests' connections.
unsigned ConnectionCapacity(const Limits& limits) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return limits.connections;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return limits.connections;
    const rlim_t room = files.rlim_cur > kOtherDescriptors + kRoomToMake
                            ? files.rlim_cur - kOtherDescriptors - kRoomToMake
                            : 1;
    return static_cast<unsigned>(std::min<rlim_t>(limits.connections, room));
}

} // namespace

std::unique_ptr<Daemon> Daemon::Start(const Endpoint& endpoint, const Limits& limits,
                                      Handler handler, StartError& error) {
    Listener listener(endpoint.address, endpoint.port);
    if (!listener.Valid()) {
        error = listener.Error();
        return nullptr;
    }
    auto state = std::make_shared<State>(limits, std::move(handler), ConnectionCapacity(limits));
    const auto longest = std::max(limits.timeout, limits.idle);
    const auto seconds = static_cast<unsigned>((longest.count() + 999) / 1000);
    // Room for the largest accepted head, the library's record of each of its
    // lines (as many as fit, "a:" alone each), the body and the answer's own
    // header lines; the exact limit is checked on the received head. Pools of
    // this size are mapped, so a connection takes only what it uses.
    const std::size_t pool =
        limits.headerBytes + limits.headerBytes / 4 * kHeaderRecord + limits.bodyBytes + 8192;
    const std::uint16_t port = listener.Port();
    // poll, not epoll: with epoll a connection that waited at the connection
    // limit was not taken up when places became free.
    errno = 0;
    state->daemon = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
            (listener.Family() == AF_INET6 ? MHD_USE_IPv6 : 0),
        0, nullptr, nullptr, OnAccess, state.get(), MHD_OPTION_LISTEN_SOCKET, listener.Release(),
        MHD_OPTION_CONNECTION_LIMIT, state->capacity + kRoomToMake,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.connectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, seconds, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool, MHD_OPTION_URI_LOG_CALLBACK, OnUri, state.get(),
        MHD_OPTION_NOTIFY_COMPLETED, OnCompleted, state.get(), MHD_OPTION_NOTIFY_CONNECTION,
        OnConnection, state.get(), MHD_OPTION_END);
    if (!state->daemon) {
        // The socket may have been closed by the failed start: it is left alone.
        const int code = errno != 0 ? errno : EIO;
        error = SystemError(code);
        return nullptr;
    }
    std::unique_ptr<Daemon> d(new Daemon);
    d->state_ = std::move(state);
    d->port_ = port;
    return d;
}

Daemon::~Daemon() {
    state_->Stop();
}

unsigned Daemon::Connections() const noexcept {
    return state_->capacity;
}

void Daemon::WakeStreams() {
    state_->WakeStreams();
}

} // namespace zarnu::mhd
