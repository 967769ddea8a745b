// bmcsim: the simulated BMC. Serves the VM protocol to one host-side client at a time over a
// Unix socket or a loopback TCP port; answers from the scenario through the registered
// handlers, after fault injection and canned answers; logs every request as a JSON line.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim_bmc.h"
#include "sim_vm.h"

using nlohmann::json;

namespace {

// Set only by the signal handler. run, serveClient and sleepMs all check it, so a stop is noticed
// within their poll timeout (200 ms) or sleep step (10 ms), even when no traffic arrives.
volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) {
    stopRequested = 1;
}

// Owns one file descriptor and closes it on destruction or reset; -1 means none. Copying is
// deleted so that two owners can never close the same descriptor.
class Fd {
   public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    // Closes the held descriptor before taking the new one. Calling reset() with no argument just
    // closes, which is how sendBytes and run mark the client as gone.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

   private:
    int fd_;
};

struct Options {
    std::string scenario;
    std::string stateFile;
    std::string logFile;
    std::string unixPath;
    // -1 means no TCP port was given. Port 0 is accepted and makes the kernel pick a port, which
    // listenAndAnnounce then prints.
    int tcpPort = -1;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: bmcsim --scenario PATH [--state FILE] [--log FILE] "
                 "(--unix SOCKETPATH | --tcp PORT)\n");
    std::exit(2);
}

// Every option takes exactly one value, so arguments are consumed in pairs. A flag without a value
// or an unknown flag ends in usage() with exit status 2, and a repeated flag keeps its last value.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        std::string value = argv[++i];
        if (arg == "--scenario")
            options.scenario = value;
        else if (arg == "--state")
            options.stateFile = value;
        else if (arg == "--log")
            options.logFile = value;
        else if (arg == "--unix")
            options.unixPath = value;
        else if (arg == "--tcp")
            options.tcpPort = std::stoi(value);
        else
            usage();
    }
    // Requires exactly one transport: the comparison is true when both are missing or both are
    // given. Example: --unix /tmp/s --tcp 0 gives false == false, so usage() runs.
    if (options.scenario.empty() || (options.unixPath.empty() == (options.tcpPort < 0))) usage();
    return options;
}

// Objects merge key by key; anything else (arrays included) is replaced.
void deepMerge(json& target, const json& patch) {
    // A non-object on either side replaces the target wholesale. Example: {"a":{"x":1}} patched
    // with {"a":{"y":2},"b":[3]} becomes {"a":{"x":1,"y":2},"b":[3]}.
    if (!target.is_object() || !patch.is_object()) {
        target = patch;
        return;
    }
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (target.contains(it.key()))
            deepMerge(target[it.key()], it.value());
        else
            target[it.key()] = it.value();
    }
}

json readJsonFile(const std::string& path) {
    std::ifstream in(path);
    // A missing file and an unreadable file both surface as this one message. Parse errors are
    // rethrown with the path prefixed, so main prints a single line.
    if (!in) throw std::runtime_error("cannot read " + path);
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// A file, or a directory whose *.json fragments are merged in name order.
json loadScenario(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("no scenario at " + path);
    // Anything that is not a directory is parsed as one JSON file, whatever its extension.
    if (!S_ISDIR(info.st_mode)) return readJsonFile(path);
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) throw std::runtime_error("cannot list " + path);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The name must be longer than the suffix, so a file named just ".json" is skipped; "."
        // and ".." fail the test too.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
            names.push_back(name);
    }
    closedir(dir);
    // readdir order is unspecified, so sorting makes conflicts resolve the same way every run. For
    // example, keys in 20-faults.json override those in 10-base.json.
    std::sort(names.begin(), names.end());
    json merged = json::object();
    for (const std::string& name : names) deepMerge(merged, readJsonFile(path + "/" + name));
    return merged;
}

// Wall-clock seconds since the epoch, with a fractional part, used only for the "t" field of log
// lines.
double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sleeps in 10 ms steps against the steady clock so a stop signal cuts a long fault delay short. A
// zero or negative ms returns at once.
void sleepMs(long ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested && std::chrono::steady_clock::now() < until) {
        struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

// What goes back on the wire for one request.
struct Answer {
    // When set, nothing goes back on the wire, but the request is still logged with an empty
    // response.
    bool silent = false;
    vm::Bytes message;  // netFn/LUN, command, completion code, data (no sequence, no checksum)
    // Asks encodeMessage for a frame whose checksum will not verify.
    bool badChecksum = false;
    std::string fault;  // the fault action applied, for the log
};

// Accepts one client at a time, decodes its frames and turns each message into an Answer through
// triggeredFault, respond and the handlers. It then writes the reply and one log line.
class Server {
   public:
    Server(bmcsim::Bmc& bmc, const Options& options) : bmc_(bmc), options_(options) {
        if (!options.logFile.empty()) {
            log_ = std::fopen(options.logFile.c_str(), "a");
            if (log_ == nullptr) throw std::runtime_error("cannot open log " + options.logFile);
        }
        // Pushes attention changes to the host as control frames when they happen. While no client
        // is connected, sendBytes drops them, and serveClient resends the current attention state
        // on connect.
        bmc_.attentionSink_ = [this](bool on) {
            sendControl({on ? vm::CMD_ATTN : vm::CMD_NOATTN});
        };
    }
    ~Server() {
        if (log_ != nullptr) std::fclose(log_);
    }

    void listenAndAnnounce() {
        if (!options_.unixPath.empty()) {
            listener_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // sun_path must also hold the terminating NUL, hence >=.
            if (options_.unixPath.size() >= sizeof(addr.sun_path))
                throw std::runtime_error("socket path too long");
            std::strcpy(addr.sun_path, options_.unixPath.c_str());
            // Removes whatever file sits at the path, such as a socket left from an earlier run,
            // so bind does not fail with EADDRINUSE.
            unlink(options_.unixPath.c_str());
            if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                throw std::runtime_error("bind " + options_.unixPath + ": " + std::strerror(errno));
        } else {
            listener_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            int one = 1;
            // Lets a fixed port be bound again while connections from a previous server still
            // linger in TIME_WAIT.
            setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(options_.tcpPort));
            if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                throw std::runtime_error(std::string("bind tcp: ") + std::strerror(errno));
        }
        if (listen(listener_.get(), 4) != 0)
            throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
        // Readiness: one line on stdout once clients can connect.
        if (options_.unixPath.empty()) {
            sockaddr_in bound{};
            socklen_t length = sizeof(bound);
            // With --tcp 0 the kernel chose the port, so the actual port is read back and printed
            // as the readiness line.
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &length);
            std::printf("%d\n", ntohs(bound.sin_port));
        } else {
            std::printf("ready\n");
        }
        // stdout may be a fully buffered pipe; flushing makes the readiness line visible
        // immediately.
        std::fflush(stdout);
    }

    void run() {
        while (!stopRequested) {
            pollfd waiting = {listener_.get(), POLLIN, 0};
            // A timeout, an interrupted poll or an error all loop back to recheck stopRequested.
            if (poll(&waiting, 1, 200) <= 0) continue;
            int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            client_.reset(fd);
            // Blocks until this client goes away or a stop is requested; meanwhile further
            // connections wait in the backlog of 4.
            serveClient();
            client_.reset();
        }
        // Removes the socket file on a normal stop; a thrown exception skips this.
        if (!options_.unixPath.empty()) unlink(options_.unixPath.c_str());
    }

   private:
    // The decoder is local, so a partial frame from one client never carries over to the next.
    // Version and capabilities go out first, then raised attention, so a reconnecting host learns
    // of attention raised while it was away.
    void serveClient() {
        vm::Decoder decoder;
        sendControl({vm::CMD_VERSION, vm::PROTOCOL_VERSION});
        sendControl({vm::CMD_CAPABILITIES, vm::CAP_ATTN});
        if (bmc_.attention()) sendControl({vm::CMD_ATTN});
        uint8_t buffer[4096];
        while (!stopRequested && client_.get() >= 0) {
            pollfd readable = {client_.get(), POLLIN, 0};
            int ready = poll(&readable, 1, 200);
            if (ready <= 0) continue;
            ssize_t got = read(client_.get(), buffer, sizeof(buffer));
            // 0 means the peer closed and a negative value is an error; both end this client.
            if (got <= 0) return;
            decoder.feed(buffer, static_cast<size_t>(got));
            vm::Frame frame;
            // A failed send inside handleMessage resets client_, which stops decoding further
            // frames for a client that is gone.
            while (client_.get() >= 0 && decoder.next(frame)) {
                if (frame.control) continue;  // the host's version, capabilities and the like
                handleMessage(frame.bytes);
            }
        }
    }

    void handleMessage(const vm::Bytes& frame) {
        // Sequence, netFn/LUN, command, checksum at least.
        if (frame.size() < 4 || !vm::checksumOk(frame)) {
            // Frames too short or with a bad checksum are logged as "dropped" and get no reply, so
            // the host sees a timeout.
            logLine(json{{"t", now()}, {"dropped", bmcsim::toHex(frame)}});
            return;
        }
        bmcsim::Request req;
        // Byte 0 is the sequence, byte 1 is netFn<<2|LUN, byte 2 is the command, the last byte is
        // the checksum. Example: 05 18 01 cs gives netfn 0x06, lun 0, cmd 0x01 and no data.
        req.netfn = frame[1] >> 2;
        req.lun = frame[1] & 0x03;
        req.cmd = frame[2];
        req.data.assign(frame.begin() + 3, frame.end() - 1);

        Answer answer;
        try {
            answer = answerFor(req);
        } catch (const std::exception& e) {
            // A scenario mistake (bad hex, wrong type) shows on stderr; the host gets an error.
            std::fprintf(stderr, "bmcsim: netfn %02X cmd %02X: %s\n", req.netfn, req.cmd, e.what());
            // Answers a scenario error with completion code 0xFF instead of leaving the host to
            // time out.
            answer.message = {static_cast<uint8_t>(((req.netfn | 1) << 2) | req.lun), req.cmd,
                              0xFF};
        }
        // The logged request omits the sequence and checksum, matching the layout of the logged
        // response.
        vm::Bytes requestBytes(frame.begin() + 1, frame.end() - 1);
        json entry = {{"t", now()},
                      {"request", bmcsim::toHex(requestBytes)},
                      {"response", answer.silent ? "" : bmcsim::toHex(answer.message)}};
        if (!answer.fault.empty()) entry["fault"] = answer.fault;
        logLine(entry);
        if (answer.silent) return;
        vm::Bytes body;
        // Echoes the request's sequence byte so the host can pair the reply with its request.
        body.push_back(frame[0]);
        body.insert(body.end(), answer.message.begin(), answer.message.end());
        sendBytes(vm::encodeMessage(body, answer.badChecksum));
    }

    // "silent" and "cc" return before the BMC is consulted, and "delay" sleeps and then answers
    // normally. The other actions rewrite the normal answer, and an unknown action throws, which
    // handleMessage turns into a 0xFF reply.
    Answer answerFor(const bmcsim::Request& req) {
        Answer out;
        auto frameOf = [&req](const bmcsim::Response& rsp) {
            vm::Bytes message;
            // The response netFn is the request netFn with bit 0 set, e.g. 0x06 becomes 0x07; the
            // request's LUN is kept.
            message.push_back(static_cast<uint8_t>(((req.netfn | 1) << 2) | req.lun));
            message.push_back(req.cmd);
            message.push_back(rsp.cc);
            message.insert(message.end(), rsp.data.begin(), rsp.data.end());
            return message;
        };

        const json* fault = triggeredFault(req);
        std::string action = fault ? fault->value("action", std::string()) : std::string();
        static const char* const actions[] = {"",         "cc",     "silent", "truncate",
                                              "oversize", "garble", "delay"};
        if (std::find(std::begin(actions), std::end(actions), action) == std::end(actions))
            throw std::invalid_argument("unknown fault action \"" + action + "\"");
        out.fault = action;
        if (action == "silent") {
            out.silent = true;
            return out;
        }
        if (action == "cc") {
            // The completion code defaults to 0xFF, and the data comes from the fault's "data" hex
            // field.
            bmcsim::Response rsp{static_cast<uint8_t>(fault->value("cc", 0xFF)),
                                 bmcsim::hexField(*fault, "data"), false};
            out.message = frameOf(rsp);
            return out;
        }
        // The sleep comes before respond, so the BMC handles the request only after the delay; a
        // stop signal shortens it.
        if (action == "delay") sleepMs(fault->value("delay_ms", 0L));

        bmcsim::Response rsp = respond(req);
        if (rsp.silent) {
            out.silent = true;
            return out;
        }
        // Pads the data with bytes equal to their own index modulo 256 until it holds "bytes"
        // (default 200); longer data is left alone. Example: empty data with bytes 4 becomes 00 01
        // 02 03.
        if (action == "oversize") {
            size_t length = fault->value("bytes", 200);
            while (rsp.data.size() < length)
                rsp.data.push_back(static_cast<uint8_t>(rsp.data.size() & 0xFF));
        }
        out.message = frameOf(rsp);
        if (action == "truncate") {
            // The 2 covers netFn/LUN and the command, so "bytes" counts from the completion code.
            // Example: bytes 0 keeps only netFn and command, while bytes 1 also keeps the
            // completion code.
            size_t keep = 2 + static_cast<size_t>(fault->value("bytes", 0));
            if (out.message.size() > keep) out.message.resize(keep);
        } else if (action == "garble") {
            // "checksum" mode keeps the content intact and corrupts only the frame checksum.
            if (fault->value("mode", std::string("data")) == "checksum") {
                out.badChecksum = true;
            } else {
                // Inverts everything after the completion code, leaving netFn, command and
                // completion code readable.
                for (size_t i = 3; i < out.message.size(); ++i) out.message[i] ^= 0xFF;
            }
        }
        return out;
    }

    // The BMC's own answer: a restart in progress, canned answers, the handlers, else 0xC1.
    bmcsim::Response respond(const bmcsim::Request& req) {
        // While silent requests are pending, each request consumes one and gets no answer, before
        // canned responses or handlers are tried.
        if (bmc_.silentRequests_ > 0) {
            --bmc_.silentRequests_;
            return bmcsim::Response{0, {}, true};
        }
        if (bmc_.state_.contains("responses")) {
            // Canned responses in the state's "responses" take precedence over the registered
            // handlers.
            if (auto canned = bmcsim::cannedResponse(bmc_.state_["responses"], req)) return *canned;
        }
        if (const bmcsim::Handler* handler = bmcsim::findHandler(req.netfn, req.cmd))
            return (*handler)(bmc_, req);
        // Neither canned nor handled: completion code 0xC1, the IPMI invalid-command code.
        return bmcsim::fail(0xC1);
    }

    // The first fault whose rule matches and whose nth/count window covers this request.
    const json* triggeredFault(const bmcsim::Request& req) {
        if (!bmc_.state_.contains("faults") || !bmc_.state_["faults"].is_array()) return nullptr;
        const json& faults = bmc_.state_["faults"];
        // Counters are indexed by position in the faults array and persist across clients; they
        // only grow.
        if (faultMatches_.size() < faults.size()) faultMatches_.resize(faults.size(), 0);
        const json* chosen = nullptr;
        for (size_t i = 0; i < faults.size(); ++i) {
            if (!bmcsim::ruleMatches(faults[i], req)) continue;
            // Every matching rule counts the request, even after an earlier fault was chosen, so
            // each rule's window runs independently of the others.
            long seen = ++faultMatches_[i];
            long nth = faults[i].value("nth", 1L);
            long count = faults[i].value("count", -1L);
            // Active from match nth through nth+count-1; a negative count means no end. Example:
            // nth 2 with count 3 fires on the 2nd, 3rd and 4th matching request.
            bool active = seen >= nth && (count < 0 || seen < nth + count);
            if (active && chosen == nullptr) chosen = &faults[i];
        }
        return chosen;
    }

    void sendControl(const vm::Bytes& command) { sendBytes(vm::encodeControl(command)); }

    void sendBytes(const vm::Bytes& bytes) {
        // With no client connected, whether before a connection or after a failed send, the bytes
        // are discarded.
        if (client_.get() < 0) return;
        size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. EINTR retries the send; any
            // other error, or a zero return, resets client_ and ends serveClient's loops.
            ssize_t sent =
                send(client_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) {
                client_.reset();
                return;
            }
            done += static_cast<size_t>(sent);
        }
    }

    void logLine(const json& entry) {
        if (log_ == nullptr) return;
        std::fprintf(log_, "%s\n", entry.dump().c_str());
        // Flushing each line keeps the log complete up to the last request, even if the process is
        // killed.
        std::fflush(log_);
    }

    bmcsim::Bmc& bmc_;
    // Refers to main's Options, which must outlive the Server.
    const Options& options_;
    Fd listener_;
    Fd client_;
    std::FILE* log_ = nullptr;
    // Per-fault count of matching requests, indexed like the "faults" array.
    std::vector<long> faultMatches_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);

    struct sigaction stop {};
    // sa_flags is zero, so blocking calls such as poll return EINTR when a signal arrives and the
    // loops recheck stopRequested.
    stop.sa_handler = onStopSignal;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        bmcsim::Bmc bmc;
        struct stat info;
        // An existing state file takes priority over the scenario, so the simulator resumes from
        // saved state. Without one, the scenario file or directory is loaded.
        if (!options.stateFile.empty() && stat(options.stateFile.c_str(), &info) == 0)
            bmc.state_ = readJsonFile(options.stateFile);
        else
            bmc.state_ = loadScenario(options.scenario);
        bmc.stateFile_ = options.stateFile;
        bmc.stateChanged();

        Server server(bmc, options);
        server.listenAndAnnounce();
        server.run();
    } catch (const std::exception& e) {
        // Errors from loading, binding or listening end the process with status 1 after one line
        // on stderr.
        std::fprintf(stderr, "bmcsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
