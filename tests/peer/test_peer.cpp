// SPDX-License-Identifier: GPL-2.0-or-later
// armorlink-test-peer: a scripted player for the multi-copy tests. It speaks
// the game's wire protocol byte for byte through the builders of net/wire.h
// and prints every message it receives, one line each, so a shell script can
// join a game, place a tank, send a hit or raw bytes, and read back what the
// game sent. Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/wire.h"

namespace {

// main picks a mode from the first argument: a UDP search or answer, a raw TCP exchange in hex, or
// a scripted member that joins or hosts a game. The member modes keep their state in one Peer:
// join or host fills its connection table, run_actions changes the fields it announces, and serve
// sends those and reads the sockets. Received bytes go to parse, which cuts them into messages,
// and on to seen, which prints them and satisfies an await. It all runs on one thread, so once a
// game is entered, sockets are read only while a wait, an await or the standard input loop is
// inside serve.
constexpr int SLOTS = WIRE_SLOTS;
// Bad arguments, an unknown action or hex text that does not parse.
constexpr int EXIT_USAGE = 2;
// Also the result when connect mode gets no connection, and when host mode gets no joiner that
// opens as it should.
constexpr int EXIT_JOIN_FAILED = 3;
// An await that runs out ends the whole run with this status; the actions after it are not carried
// out.
constexpr int EXIT_AWAIT_TIMEOUT = 4;

// Set at the start of main, before anything is printed, because say counts its time stamps from
// here.
long long g_start_ms = 0;

// Uses the monotonic clock, so setting the system time during a test neither stretches nor cuts
// short a deadline.
long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The attribute makes the compiler check the arguments against the format: parameter 1 is the
// format, the values start at 2.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
  std::printf("%lld ", now_ms() - g_start_ms);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  // Into a pipe or file stdout is buffered in blocks; without the flush a script that waits for a
  // line would see it only much later.
  std::fflush(stdout);
}

std::string to_hex(const uint8_t *data, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Takes two digits per byte: "5a52" gives 0x5A, 0x52. Empty text is valid and gives no bytes; an
// odd length is refused. After a false return, out may still hold the bytes read before the bad
// pair.
bool from_hex(const char *text, std::vector<uint8_t> &out) {
  out.clear();
  const size_t n = std::strlen(text);
  if (n % 2 != 0) return false;
  for (size_t i = 0; i < n; i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char *end = nullptr;
    const long v = std::strtol(pair, &end, 16);
    // strtol stops at the first character that is no hex digit, so for "4g" end has moved by one
    // only and the pair is refused.
    if (end != pair + 2) return false;
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

std::string dotted(uint32_t address) {
  char text[16];
  wire_address_to_text(address, text);
  return text;
}

// Takes numeric dotted addresses only, since inet_pton looks up no names. The family and port are
// filled in even when it returns false.
bool parse_address(const char *text, sockaddr_in &out, int port) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  return inet_pton(AF_INET, text, &out.sin_addr) == 1;
}

bool send_all(int fd, const uint8_t *data, int n) {
  while (n > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a send to a closed
    // connection into an error return; the SIGPIPE it replaces would end the process.
    const ssize_t sent = send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<int>(sent);
  }
  return true;
}

// Connects with a bounded wait; -1 on failure.
int connect_to(const char *address, int port, int timeout_ms) {
  sockaddr_in to;
  if (!parse_address(address, to, port)) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Non-blocking for the connect alone, so that poll and not the kernel's own, much longer limit
  // decides how long to wait.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int r = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
  if (r != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // When poll times out, r keeps the -1 from connect and the failure branch below closes the
    // socket.
    if (poll(&p, 1, timeout_ms) == 1) {
      int error = 0;
      socklen_t len = sizeof error;
      // A refused connection makes the socket writable too; only SO_ERROR tells it from one that
      // succeeded.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      r = error == 0 ? 0 : -1;
    }
  }
  if (r != 0) {
    close(fd);
    return -1;
  }
  // Back to blocking, which send_all relies on: it takes any return that is not positive for a
  // failure, so a full send buffer on a non-blocking socket would look like a lost connection.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  // Sends small messages at once instead of holding them back to be merged with later ones.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Reads what is there within timeout_ms: bytes read, 0 on EOF, -1 on time-out.
int read_some(int fd, uint8_t *buffer, int capacity, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  // A failed poll is reported as a time-out as well.
  if (poll(&p, 1, timeout_ms) != 1) return -1;
  const ssize_t n = recv(fd, buffer, static_cast<size_t>(capacity), 0);
  // A receive error, such as a connection reset, is reported like an orderly end, so callers have
  // one case for "the other side is gone".
  return n < 0 ? 0 : static_cast<int>(n);
}

// --- search / answer ---------------------------------------------------

int udp_socket(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Without this option the kernel refuses to send to a broadcast address, which a search may be
  // given.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in any;
  parse_address("0.0.0.0", any, port);
  if (bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends the query again every quarter of a second until the first valid reply, as a single
// datagram may be lost. It is bound to the same port it asks, because run_answer sends its reply
// to that port and not to the one the query came from.
int run_search(const char *address, int port, double seconds) {
  const int fd = udp_socket(port);
  if (fd < 0) {
    say("ERROR cannot bind udp port %d", port);
    return 1;
  }
  sockaddr_in to;
  if (!parse_address(address, to, port)) return EXIT_USAGE;
  uint8_t query[WIRE_LONGEST];
  const int query_length = wire_build_tag(query, WIRE_FS);
  const long long deadline = now_ms() + static_cast<long long>(seconds * 1000);
  // Besides the deadline, the pass count bounds the search: 1000 passes of at most 250 ms are 250
  // seconds.
  for (int pass = 0; pass < 1000 && now_ms() < deadline; ++pass) {
    sendto(fd, query, static_cast<size_t>(query_length), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    const long long pass_end = now_ms() + 250;
    for (int k = 0; k < 100 && now_ms() < pass_end; ++k) {
      pollfd p{fd, POLLIN, 0};
      // Waits only for what is left of this pass, so unrelated datagrams, including an echo of its
      // own broadcast, do not delay the next query.
      if (poll(&p, 1, static_cast<int>(pass_end - now_ms())) != 1) break;
      uint8_t reply[2048];
      sockaddr_in from;
      socklen_t from_length = sizeof from;
      const ssize_t n = recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &from_length);
      // The length is checked before the fields are read, so a short datagram cannot lead to reads
      // of bytes that never came.
      if (n >= WIRE_MSI.length && wire_begins(reply, static_cast<int>(n), WIRE_MSI)) {
        // "host" is the address written inside the reply and "from" the sender of the datagram;
        // they differ when someone answers for another machine.
        say("MSI host=%s port=%u slot=%u from=%s", dotted(wire_get_address(reply + WIRE_MSI_ADDRESS)).c_str(),
            wire_get_u16(reply + WIRE_MSI_PORT), wire_get_u16(reply + WIRE_MSI_SLOT),
            inet_ntoa(from.sin_addr));
        close(fd);
        return 0;
      }
    }
  }
  say("NO ANSWER");
  close(fd);
  return 1;
}

int run_answer(int port, const char *host, int game_port, int slot, double seconds) {
  const int fd = udp_socket(port);
  if (fd < 0) {
    say("ERROR cannot bind udp port %d", port);
    return 1;
  }
  uint8_t reply[WIRE_LONGEST];
  // Built once and sent unchanged to everyone who asks. The host address is whatever the command
  // line gave, so the peer can point searchers at another machine.
  const int reply_length = wire_build_msi(reply, wire_address_from_text(host), static_cast<uint16_t>(game_port),
                                          static_cast<uint16_t>(slot));
  const long long deadline = now_ms() + static_cast<long long>(seconds * 1000);
  for (int k = 0; k < 100000 && now_ms() < deadline; ++k) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - now_ms())) != 1) break;
    uint8_t query[2048];
    sockaddr_in from;
    socklen_t from_length = sizeof from;
    const ssize_t n = recvfrom(fd, query, sizeof query, 0, reinterpret_cast<sockaddr *>(&from), &from_length);
    if (n < WIRE_FS.length || !wire_begins(query, static_cast<int>(n), WIRE_FS)) continue;
    // Keeps the sender's address but replaces its port: the reply goes to the search port, where
    // run_search listens.
    from.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, reply, static_cast<size_t>(reply_length), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
    say("ANSWERED %s", inet_ntoa(from.sin_addr));
  }
  close(fd);
  // The result is 0 whether or not anyone asked; a script has to look for the ANSWERED lines.
  return 0;
}

// --- raw TCP ----------------------------------------------------------

// Sends each blob, then prints what arrives until EOF or the deadline.
int raw_exchange(int fd, double seconds, char **blobs, int blob_count) {
  // The blobs all go out before anything is read, and they are decoded one by one: bad hex in the
  // third is found after the first two were sent.
  for (int i = 0; i < blob_count; ++i) {
    std::vector<uint8_t> bytes;
    if (!from_hex(blobs[i], bytes)) {
      say("ERROR bad hex %s", blobs[i]);
      return EXIT_USAGE;
    }
    // A failed send does not end the exchange, since the reading below still shows what the other
    // side sent and whether it closed.
    if (!send_all(fd, bytes.data(), static_cast<int>(bytes.size()))) say("SEND FAILED");
  }
  const long long deadline = now_ms() + static_cast<long long>(seconds * 1000);
  for (int k = 0; k < 100000 && now_ms() < deadline; ++k) {
    uint8_t buffer[2048];
    const int n = read_some(fd, buffer, sizeof buffer, static_cast<int>(deadline - now_ms()));
    if (n < 0) break;
    if (n == 0) {
      say("CLOSED");
      return 0;
    }
    // One line per receive, not per blob or message: TCP keeps no boundaries, so two messages may
    // share a line or one may be split over two.
    say("RECV %d %s", n, to_hex(buffer, n).c_str());
  }
  // Silence up to the deadline means that the other side kept the connection. CLOSED and OPEN both
  // exit with 0, so the printed word is the result.
  say("OPEN");
  return 0;
}

int run_connect(const char *address, int port, double seconds, char **blobs, int blob_count) {
  const int fd = connect_to(address, port, 5000);
  if (fd < 0) {
    say("CONNECT FAILED");
    return EXIT_JOIN_FAILED;
  }
  say("CONNECTED");
  const int result = raw_exchange(fd, seconds, blobs, blob_count);
  close(fd);
  return result;
}

int listen_on(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT;
  // without it, tests run one after the other would fail here.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in any;
  parse_address("0.0.0.0", any, port);
  if (bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 || listen(fd, 20) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Listens on port and takes the first connection within seconds: its socket,
// -1 when the port cannot be had, -2 when nobody came.
int accept_one(int port, double seconds, sockaddr_in &from) {
  const int server = listen_on(port);
  if (server < 0) {
    say("ERROR cannot listen on %d", port);
    return -1;
  }
  pollfd p{server, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(seconds * 1000)) != 1) {
    say("NO CONNECTION");
    close(server);
    return -2;
  }
  socklen_t from_length = sizeof from;
  const int fd = accept(server, reinterpret_cast<sockaddr *>(&from), &from_length);
  // Only the listening socket is closed, the accepted one lives on. Whoever connects later is
  // refused.
  close(server);
  // A failed accept counts as "nobody came", so callers have just the two negative values to tell
  // apart.
  return fd < 0 ? -2 : fd;
}

int run_serve(int port, double seconds, char **blobs, int blob_count) {
  sockaddr_in from;
  const int fd = accept_one(port, seconds, from);
  if (fd < 0) return 1;
  say("ACCEPTED %s", inet_ntoa(from.sin_addr));
  const int result = raw_exchange(fd, seconds, blobs, blob_count);
  close(fd);
  return result;
}

// --- a scripted member of a game ----------------------------------------

struct Connection {
  int fd = -1;
  uint32_t address = 0;          // the peer's, host order (on a host: as "ZRCAN" lists it)
  std::vector<uint8_t> pending;  // bytes not yet parsed
  std::string last[5];           // the state-update parts last printed
};

class Peer {
 public:
  int port = 17501;
  char name[WIRE_NAME_WIDTH + 1] = {};
  int local_slot = -1;
  int host_slot = 0;
  int listener = -1;
  Connection slots[SLOTS];
  bool updates = true;
  bool changed = true;
  // "mortal": the peer dies of a hit as an honest copy does (unless
  // shielded), comes back after the respawn delay and is shielded for the
  // first 3 s; dead, it holds its fire.
  bool mortal = false;
  long long dead_until = 0, shielded_until = 0;
  long long last_update = 0;
  // Reads the host's answers as the protocol's own join does: one receive
  // for "ZRCAN" and one for "ZROP", each dropping the rest of its read.
  bool two_reads = false;

  uint16_t x = 0, y = 0, shot_x = 0, shot_y = 0, shots = 0, hits = 0, flags = 1;
  // The power-up this peer announces; only a host's counts, and a member
  // reports none.
  int16_t powerup_kind = 4;
  uint16_t powerup_x = 0, powerup_y = 0;
  int8_t move_dir = 0, facing = 1, shot_dir = 0;
  uint8_t shot_kind = 0;
  // Where each other player's tank was last reported, for "shoot".
  uint16_t seen_x[SLOTS] = {}, seen_y[SLOTS] = {};
  // Its flags as last reported: an honest copy shoots no dead or shielded tank.
  uint16_t seen_flags[SLOTS] = {};

  // "return-hit": the slot whose tank is watched, whether it was seen
  // dead, and whether the hit went out the moment it came back.
  int return_slot = -1;
  bool return_dead_seen = false;
  bool return_hit_sent = false;

  // What "await" looks for.
  // Actions read from standard input ("stdin"): the file, what is not a
  // whole line yet, and whole lines waiting to run.
  int script_fd = -1;
  std::string script_buffer;
  std::vector<std::string> lines;

  // -1 while nothing is awaited. It must go back to that after an await, because await_seen keeps
  // its value.
  int await_slot = -1;
  std::string await_tag;
  bool await_seen = false;

  int join(const char *address);
  // Hosts a game of its own in slot 0 and takes one joiner into slot 1, with
  // the answers a host gives: "ZRCAN", and after the welcome delay "ZROP"
  // and the host's name. Waits at most seconds for the joiner.
  int host(double seconds);
  // As host, on: every further joiner is taken in as a host of the
  // original protocol does ("ZRCAN" listing every player, "ZROP", "ZRNCN"
  // to the others, the host's name), while the actions run.
  bool hosting = false;
  // Serves the connections until until_ms (or until an awaited message,
  // or, with stop_for_lines, until a script line is ready).
  void serve(long long until_ms, bool stop_for_lines = false);
  bool send_to(int slot, const uint8_t *data, int n);

  void send_update();

 private:
  void admit(int fd, const sockaddr_in &from);
  void welcome(int fd, const sockaddr_in &from);
  void parse(int slot);
  void drop(int slot);
  void seen(int slot, const char *tag, const std::string &fields, int part);
};

void Peer::seen(int slot, const char *tag, const std::string &fields, int part) {
  Connection &c = slots[slot];
  if (part >= 0) {
    // State parts arrive many times a second, so one that equals the last is neither printed nor
    // counted for an await. Awaiting "ZRTPU" from a tank that stands still therefore times out
    // once its position has been printed; it takes a change.
    if (c.last[part] == fields) return;
    c.last[part] = fields;
  }
  say("RX %d %s%s%s", slot, tag, fields.empty() ? "" : " ", fields.c_str());
  if (slot == await_slot && await_tag == tag) await_seen = true;
}

void Peer::parse(int slot) {
  Connection &c = slots[slot];
  const uint8_t *d = c.pending.data();
  const int total = static_cast<int>(c.pending.size());
  int at = 0;
  int skipped = 0;
  char f[256];
  while (at < total) {
    const uint8_t *m = d + at;
    const int n = total - at;
    int used = 0;
    if (n >= WIRE_TPU.length && wire_begins(m, n, WIRE_TPU)) {
      std::snprintf(f, sizeof f, "x=%u y=%u", wire_get_u16(m + WIRE_TPU_X), wire_get_u16(m + WIRE_TPU_Y));
      seen_x[slot] = wire_get_u16(m + WIRE_TPU_X);
      seen_y[slot] = wire_get_u16(m + WIRE_TPU_Y);
      seen(slot, "ZRTPU", f, 0);
      used = WIRE_TPU.length;
    } else if (n >= WIRE_TIU.length && wire_begins(m, n, WIRE_TIU)) {
      std::snprintf(f, sizeof f, "dir=%d facing=%d flags=%u", static_cast<int8_t>(m[WIRE_TIU_DIR]),
                    static_cast<int8_t>(m[WIRE_TIU_FACING]), wire_get_u16(m + WIRE_TIU_FLAGS));
      seen(slot, "ZRTIU", f, 1);
      used = WIRE_TIU.length;
      seen_flags[slot] = wire_get_u16(m + WIRE_TIU_FLAGS);
      if (slot == return_slot && !return_hit_sent) {
        // In the same read as the news, before anything else is done: a
        // hit that no honest shot could have made this early.
        if ((wire_get_u16(m + WIRE_TIU_FLAGS) & 1) == 0) {
          return_dead_seen = true;
        } else if (return_dead_seen) {
          uint8_t out[WIRE_LONGEST];
          return_hit_sent = send_to(slot, out, wire_build_tag(out, WIRE_HIT));
          say(return_hit_sent ? "SENT ZRHIT %d on its return" : "NOT SENT ZRHIT %d", slot);
        }
      }
    } else if (n >= WIRE_PPU.length && wire_begins(m, n, WIRE_PPU)) {
      std::snprintf(f, sizeof f, "x=%u y=%u dir=%d kind=%u", wire_get_u16(m + WIRE_PPU_X),
                    wire_get_u16(m + WIRE_PPU_Y), static_cast<int8_t>(m[WIRE_PPU_DIR]), m[WIRE_PPU_KIND]);
      seen(slot, "ZRPPU", f, 2);
      used = WIRE_PPU.length;
    } else if (n >= WIRE_PN.length && wire_begins(m, n, WIRE_PN)) {
      char text[WIRE_NAME_WIDTH + 1];
      wire_get_text(text, m + WIRE_PN_NAME, WIRE_NAME_WIDTH);
      seen(slot, "ZRPN", std::string("name=") + text, -1);
      used = WIRE_PN.length;
    } else if (n >= WIRE_PIU.length && wire_begins(m, n, WIRE_PIU)) {
      char text[WIRE_NAME_WIDTH + 1];
      wire_get_text(text, m + WIRE_PIU_NAME, WIRE_NAME_WIDTH);
      std::snprintf(f, sizeof f, "name=%s shots=%u hits=%u", text, wire_get_u16(m + WIRE_PIU_SHOTS),
                    wire_get_u16(m + WIRE_PIU_HITS));
      seen(slot, "ZRPIU", f, 3);
      used = WIRE_PIU.length;
    } else if (n >= WIRE_HIT.length && wire_begins(m, n, WIRE_HIT)) {
      seen(slot, "ZRHIT", "", -1);
      if (mortal && (flags & 0x21) == 0x01) {
        flags = 0;
        dead_until = now_ms() + 5000;
        changed = true;
        say("DIED");
      }
      used = WIRE_HIT.length;
    } else if (n >= WIRE_PUU.length && wire_begins(m, n, WIRE_PUU)) {
      std::snprintf(f, sizeof f, "kind=%d x=%u y=%u", static_cast<int16_t>(wire_get_u16(m + WIRE_PUU_KIND)),
                    wire_get_u16(m + WIRE_PUU_X), wire_get_u16(m + WIRE_PUU_Y));
      seen(slot, "ZRPUU", f, 4);
      used = WIRE_PUU.length;
    } else if (n >= WIRE_PUTAKEN.length && wire_begins(m, n, WIRE_PUTAKEN)) {
      seen(slot, "ZRPUTAKEN", "", -1);
      used = WIRE_PUTAKEN.length;
    } else if (n >= WIRE_PM.length && wire_begins(m, n, WIRE_PM)) {
      char text[WIRE_TEXT_WIDTH + 1];
      wire_get_text(text, m + WIRE_PM_TEXT, WIRE_TEXT_WIDTH);
      std::snprintf(f, sizeof f, "sender=%u text=%s", wire_get_u16(m + WIRE_PM_SLOT), text);
      seen(slot, "ZRPM", f, -1);
      used = WIRE_PM.length;
    } else if (n >= WIRE_NCN.length && wire_begins(m, n, WIRE_NCN)) {
      std::snprintf(f, sizeof f, "slot=%u address=%s", wire_get_u16(m + WIRE_NCN_SLOT),
                    dotted(wire_get_address(m + WIRE_NCN_ADDRESS)).c_str());
      seen(slot, "ZRNCN", f, -1);
      used = WIRE_NCN.length;
    } else if (n < WIRE_LONGEST && std::memcmp(m, "ZR", n < 2 ? n : 2) == 0) {
      break;  // perhaps the start of a message whose rest is on its way
    } else {
      // The zero byte that ends each state update is expected; report
      // anything else that is not a message.
      if (m[0] != 0) ++skipped;
      used = 1;
    }
    at += used;
  }
  if (skipped > 0) say("RX %d SKIPPED %d", slot, skipped);
  c.pending.erase(c.pending.begin(), c.pending.begin() + at);
}

bool Peer::send_to(int slot, const uint8_t *data, int n) {
  if (slot < 0 || slot >= SLOTS || slots[slot].fd < 0) return false;
  if (send_all(slots[slot].fd, data, n)) return true;
  drop(slot);
  return false;
}

void Peer::send_update() {
  uint8_t update[WIRE_UPDATE_LENGTH] = {};
  wire_build_piu(update + WIRE_UPDATE_PIU, name, shots, hits);
  wire_build_ppu(update + WIRE_UPDATE_PPU, shot_x, shot_y, shot_dir, shot_kind);
  wire_build_tiu(update + WIRE_UPDATE_TIU, move_dir, facing, flags);
  wire_build_tpu(update + WIRE_UPDATE_TPU, x, y);
  wire_build_puu(update + WIRE_UPDATE_PUU, powerup_kind, powerup_x, powerup_y);
  update[WIRE_UPDATE_END] = 0;
  // The same bytes go to every slot. One that fails is dropped during the loop, which does no harm
  // as the loop goes by index.
  for (int s = 0; s < SLOTS; ++s) send_to(s, update, WIRE_UPDATE_LENGTH);
}

void Peer::drop(int slot) {
  close(slots[slot].fd);
  // Clears the unread bytes and the remembered parts too, so whoever takes the slot next starts
  // clean and has its first state printed in full.
  slots[slot] = Connection();
  say("CLOSED slot=%d", slot);
  if (slot != host_slot) return;
  // The lowest slot still taken becomes host, this peer's own included. With the host in 0 gone
  // and this peer in 2, slot 1 takes over if it is connected, otherwise 2.
  for (int s = 0; s < SLOTS; ++s) {
    if (s == local_slot || slots[s].fd >= 0) {
      host_slot = s;
      say("HOST slot=%d", s);
      return;
    }
  }
}

// A member's side of admission: the newcomer's first bytes are "ZRMN".
void Peer::welcome(int fd, const sockaddr_in &from) {
  uint8_t first[2048];
  const int n = read_some(fd, first, sizeof first, 1000);
  int s = -1;
  for (int k = 0; k < SLOTS && s < 0; ++k)
    if (k != local_slot && slots[k].fd < 0) s = k;
  if (n < WIRE_CR.length || !wire_begins(first, n, WIRE_CR) || s < 0) {
    say("REFUSED %s", inet_ntoa(from.sin_addr));
    close(fd);
    return;
  }
  uint32_t addresses[SLOTS] = {};
  for (int k = 0; k < SLOTS; ++k)
    if (slots[k].fd >= 0) addresses[k] = slots[k].address;
  uint8_t out[WIRE_LONGEST];
  slots[s] = Connection();
  slots[s].fd = fd;
  slots[s].address = ntohl(from.sin_addr.s_addr);
  send_to(s, out, wire_build_can(out, static_cast<uint16_t>(s), addresses));
  // Apart from "ZRCAN", so that a joiner reading it alone finds "ZROP" next.
  usleep(50 * 1000);
  const NetObstacle none[WIRE_OBSTACLES] = {};
  send_to(s, out, wire_build_op(out, none));
  const int ncn = wire_build_ncn(out, static_cast<uint16_t>(s), slots[s].address);
  for (int k = 0; k < SLOTS; ++k)
    if (k != s && slots[k].fd >= 0) send_to(k, out, ncn);
  send_to(s, out, wire_build_pn(out, name));
  slots[s].pending.assign(first + WIRE_CR.length, first + n);
  parse(s);
  say("HOSTING joiner=%d from=%s", s, inet_ntoa(from.sin_addr));
  changed = true;
}

// A member's side of admission: the newcomer's first bytes are "ZRMN".
void Peer::admit(int fd, const sockaddr_in &from) {
  uint8_t first[2048];
  // Waits up to a second for the newcomer, and serve stands still meanwhile: no updates go out and
  // no other socket is read.
  const int n = read_some(fd, first, sizeof first, 1000);
  if (n < WIRE_MN.length || !wire_begins(first, n, WIRE_MN)) {
    say("REFUSED %s", inet_ntoa(from.sin_addr));
    close(fd);
    return;
  }
  // The field is an unsigned 16-bit number, so only the upper bound needs a check before it is
  // used as an index.
  const int s = wire_get_u16(first + WIRE_MN_SLOT);
  if (s >= SLOTS || s == local_slot) {
    say("REFUSED %s slot=%d", inet_ntoa(from.sin_addr), s);
    close(fd);
    return;
  }
  // A newcomer takes over a slot that still has a connection. The old one is closed here and not
  // through drop, so no CLOSED line appears and the host stays the same.
  if (slots[s].fd >= 0) close(slots[s].fd);
  slots[s] = Connection();
  slots[s].fd = fd;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  say("ADMITTED slot=%d from=%s", s, inet_ntoa(from.sin_addr));
  // The name is often in the same read as "ZRMN". Those bytes have left the socket and poll will
  // not report them again, so they are kept and parsed right away.
  slots[s].pending.assign(first + WIRE_MN.length, first + n);
  parse(s);
  uint8_t pn[WIRE_LONGEST];
  send_to(s, pn, wire_build_pn(pn, name));
  changed = true;
}

int Peer::join(const char *address) {
  // Listens before asking to join, so that the port is open by the time later joiners try to
  // connect. Without the port the join goes on all the same.
  listener = listen_on(port);
  if (listener < 0) say("WARNING cannot listen on %d", port);
  const int host = connect_to(address, port, 5000);
  if (host < 0) {
    say("JOIN FAILED connect");
    return EXIT_JOIN_FAILED;
  }
  uint8_t out[WIRE_LONGEST];
  send_all(host, out, wire_build_tag(out, WIRE_CR));
  send_all(host, out, wire_build_pn(out, name));

  // The admission messages as one stream: "ZRCAN", then "ZROP". With
  // two_reads, each is one receive instead, and whatever else that
  // receive brought is thrown away (and reported).
  std::vector<uint8_t> stream;
  // Makes stream hold at least want bytes and returns nullptr, or else the word to print after
  // JOIN FAILED.
  auto fill = [&](size_t want) -> const char * {
    const long long deadline = now_ms() + 5000;
    if (two_reads) {
      // One blocking receive, woken by the first bytes: whatever came
      // with them is in it.
      uint8_t buffer[2048];
      const int n = read_some(host, buffer, sizeof buffer, 5000);
      if (n < 0) return "timeout";
      if (n == 0) return "closed";
      stream.assign(buffer, buffer + n);
      if (static_cast<size_t>(n) > want) say("DROPPED %d bytes after the first %d", n - static_cast<int>(want), static_cast<int>(want));
      return stream.size() >= want ? nullptr : "short";
    }
    // Earlier bytes count: if the read for "ZRCAN" also brought all of "ZROP", the second call
    // returns without touching the socket.
    for (int k = 0; k < 1000 && stream.size() < want; ++k) {
      if (now_ms() >= deadline) return "timeout";
      uint8_t buffer[2048];
      const int n = read_some(host, buffer, sizeof buffer, static_cast<int>(deadline - now_ms()));
      if (n < 0) return "timeout";
      if (n == 0) return "closed";
      stream.insert(stream.end(), buffer, buffer + n);
    }
    return stream.size() >= want ? nullptr : "timeout";
  };
  const char *problem = fill(WIRE_CAN.length);
  if (problem == nullptr && !wire_begins(stream.data(), static_cast<int>(stream.size()), WIRE_CAN))
    problem = "not-zrcan";
  if (problem != nullptr) {
    say("JOIN FAILED %s", problem);
    close(host);
    return EXIT_JOIN_FAILED;
  }
  local_slot = wire_get_u16(stream.data() + WIRE_CAN_SLOT);
  uint32_t addresses[SLOTS];
  std::string list;
  for (int k = 0; k < SLOTS; ++k) {
    addresses[k] = wire_get_address(stream.data() + WIRE_CAN_ADDRESS + k * WIRE_CAN_STRIDE);
    list += " " + dotted(addresses[k]);
  }
  say("RX %d ZRCAN slot=%d addresses=%s", host_slot, local_slot, list.c_str() + 1);
  // What is left starts with "ZROP", or is empty if that has not come yet.
  stream.erase(stream.begin(), stream.begin() + WIRE_CAN.length);
  if (two_reads) stream.clear();
  // Checked before the slot is used further; from here on local_slot is a valid index.
  if (local_slot >= SLOTS) {
    say("JOIN FAILED bad-slot");
    close(host);
    return EXIT_JOIN_FAILED;
  }
  // Up to here only the local variable knew this socket, which is why the failures above close it
  // themselves. Now send_to and drop can deal with it.
  slots[host_slot].fd = host;

  for (int k = 0; k < SLOTS; ++k) {
    // A zero address marks a slot without a player. The host is connected already.
    if (k == host_slot || k == local_slot || addresses[k] == 0) continue;
    const int fd = connect_to(dotted(addresses[k]).c_str(), port, 5000);
    if (fd < 0) {
      say("MESH FAILED slot=%d", k);
      // One member that cannot be reached does not end the join; its slot stays free.
      continue;
    }
    slots[k].fd = fd;
    // Tells the member which slot the newcomer has. It must be the first message on this
    // connection, since admit refuses anything else.
    send_to(k, out, wire_build_mn(out, static_cast<uint16_t>(local_slot), addresses[k]));
    send_to(k, out, wire_build_pn(out, name));
    say("MESH slot=%d", k);
  }

  problem = fill(WIRE_OP.length);
  if (problem == nullptr && !wire_begins(stream.data(), static_cast<int>(stream.size()), WIRE_OP))
    problem = "not-zrop";
  if (problem != nullptr) {
    say("JOIN FAILED %s", problem);
    return EXIT_JOIN_FAILED;
  }
  std::string table;
  for (int i = 0; i < WIRE_OBSTACLES; ++i) {
    // e moves on by one entry while the WIRE_OP_ offsets count from the start of the message, so
    // the tag is already allowed for: entry 1 begins at 4 + 6 = 10.
    const uint8_t *e = stream.data() + i * WIRE_OP_STRIDE;
    char entry[40];
    std::snprintf(entry, sizeof entry, " %u,%u,%u,%u", e[WIRE_OP_PRESENT], e[WIRE_OP_SPRITE],
                  wire_get_u16(e + WIRE_OP_X), wire_get_u16(e + WIRE_OP_Y));
    table += entry;
  }
  say("RX %d ZROP", host_slot);
  say("OBSTACLES%s", table.c_str());
  stream.erase(stream.begin(), stream.begin() + WIRE_OP.length);
  if (two_reads) stream.clear();
  // Whatever followed "ZROP", such as the host's name, goes to the normal parser at once, as no
  // later poll would announce it.
  slots[host_slot].pending = stream;
  parse(host_slot);
  say("JOINED slot=%d host=%d", local_slot, host_slot);
  changed = true;
  return 0;
}

int Peer::host(double seconds) {
  listener = -1;
  sockaddr_in from;
  const int fd = accept_one(port, seconds, from);
  if (fd == -1) return 1;
  if (fd < 0) return EXIT_JOIN_FAILED;
  // The joiner opens with "ZRCR"; its name follows and is parsed as usual.
  uint8_t request[WIRE_CR.length];
  int have = 0;
  while (have < WIRE_CR.length) {
    const int n = read_some(fd, request + have, WIRE_CR.length - have, 5000);
    if (n <= 0) {
      say("JOIN FAILED no-request");
      close(fd);
      return EXIT_JOIN_FAILED;
    }
    have += n;
  }
  if (!wire_begins(request, have, WIRE_CR)) {
    say("JOIN FAILED not-zrcr");
    close(fd);
    return EXIT_JOIN_FAILED;
  }
  say("ACCEPTED %s", inet_ntoa(from.sin_addr));
  local_slot = 0;
  host_slot = 0;
  const int joiner = 1;
  slots[joiner].fd = fd;
  slots[joiner].address = ntohl(from.sin_addr.s_addr);
  uint8_t out[WIRE_LONGEST];
  const uint32_t addresses[SLOTS] = {};  // nobody else to connect to
  send_to(joiner, out, wire_build_can(out, static_cast<uint16_t>(joiner), addresses));
  usleep(50 * 1000);
  const NetObstacle none[WIRE_OBSTACLES] = {};
  send_to(joiner, out, wire_build_op(out, none));
  send_to(joiner, out, wire_build_pn(out, name));
  say("HOSTING joiner=%d", joiner);
  changed = true;
  return 0;
}

void Peer::serve(long long until_ms, bool stop_for_lines) {
  for (int round = 0; round < 1000000 && now_ms() < until_ms; ++round) {
    if (await_slot >= 0 && await_seen) return;
    if (return_slot >= 0 && return_hit_sent) return;
    if (stop_for_lines && !lines.empty()) return;
    const long long now = now_ms();
    if (mortal && flags == 0 && dead_until != 0 && now >= dead_until) {
      flags = 0x21;
      dead_until = 0;
      shielded_until = now + 3000;
      changed = true;
      say("RESPAWNED");
    }
    if (mortal && (flags & 0x20) && shielded_until != 0 && now >= shielded_until) {
      flags = static_cast<uint16_t>(flags & ~0x20);
      shielded_until = 0;
      changed = true;
    }
    if (updates && (changed || now >= last_update + 100)) {
      send_update();
      last_update = now;
      changed = false;
    }
    pollfd fds[SLOTS + 2];
    int map[SLOTS + 2];
    int count = 0;
    if (script_fd >= 0) {
      fds[count] = pollfd{script_fd, POLLIN, 0};
      map[count++] = -2;
    }
    for (int s = 0; s < SLOTS; ++s) {
      if (slots[s].fd < 0) continue;
      fds[count] = pollfd{slots[s].fd, POLLIN, 0};
      map[count++] = s;
    }
    if (listener >= 0) {
      fds[count] = pollfd{listener, POLLIN, 0};
      map[count++] = -1;
    }
    long long wait = last_update + 100 - now;
    if (wait > until_ms - now) wait = until_ms - now;
    if (wait < 1) wait = 1;
    if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait)) <= 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (map[i] == -2) {
        char text[512];
        const ssize_t n = read(script_fd, text, sizeof text);
        if (n <= 0) {
          // The script ended: leave once what it asked for is done.
          script_fd = -1;
          lines.push_back("quit");
          continue;
        }
        script_buffer.append(text, static_cast<size_t>(n));
        for (size_t end = script_buffer.find('\n'); end != std::string::npos; end = script_buffer.find('\n')) {
          lines.push_back(script_buffer.substr(0, end));
          script_buffer.erase(0, end + 1);
        }
        continue;
      }
      if (map[i] < 0) {
        sockaddr_in from;
        socklen_t from_length = sizeof from;
        const int fd = accept(listener, reinterpret_cast<sockaddr *>(&from), &from_length);
        if (fd >= 0 && hosting)
          welcome(fd, from);
        else if (fd >= 0)
          admit(fd, from);
        continue;
      }
      const int s = map[i];
      if (slots[s].fd != fds[i].fd) continue;
      uint8_t buffer[2048];
      const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        drop(s);
        continue;
      }
      slots[s].pending.insert(slots[s].pending.end(), buffer, buffer + n);
      parse(s);
    }
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: armorlink-test-peer search ADDR PORT [SECONDS]\n"
               "       armorlink-test-peer join ADDR[@HOSTSLOT] PORT NAME [ACTION...]\n"
               "       armorlink-test-peer join-two-reads ...: as join, reading the host's answers\n"
               "         with one receive each, as the protocol's join does\n"
               "         ACTION: wait S | pos X Y | facing D | move D | flags N | hits N | shots N |\n"
               "                 shot X Y DIR KIND | powerup KIND X Y | taken | hit SLOT | shoot SLOT | kill SLOT |\n"
               "                 fire SLOT (shoot, even at a tank seen dead or shielded) | mortal |\n"
               "                 chat TEXT | chatflood N | name NAME | walk X Y | hit-all | return-hit SLOT S |\n"
               "                 glide X Y S | wallshots N |\n"
               "                 send SLOT HEX |\n"
               "                 silent | updates | await SLOT TAG S | stdin | quit |\n"
               "                 welcome (after host: takes every further joiner in as a host does)\n"
               "         stdin: then reads more actions from standard input, one line each\n"
               "         shoot: an honest hit on SLOT's tank, unless it is seen dead or shielded;\n"
               "         kill: the same, counting the hit in its hits\n"
               "         name: reports another name from now on; hit-all: a hit to every player\n"
               "         connected; return-hit: a hit to SLOT the moment its tank, seen dead,\n"
               "         reports itself alive again (waits S at most); glide: moves the tank to X Y\n"
               "         in a straight line over S seconds, an update every 20 ms; wallshots: N\n"
               "         shots north, each claimed as a hit as it ends\n"
               "       armorlink-test-peer connect ADDR PORT SECONDS [HEX...]\n"
               "       armorlink-test-peer answer PORT HOSTADDR GAMEPORT SLOT SECONDS\n"
               "       armorlink-test-peer serve PORT SECONDS [HEX...]\n"
               "       armorlink-test-peer host PORT NAME SECONDS [ACTION...]: hosts, takes one joiner into slot 1\n");
  return EXIT_USAGE;
}

// Runs the actions in words from index i on; returns -1 to go on, or the
// exit status to end with.
int run_actions(Peer &peer, const std::vector<std::string> &words) {
  size_t i = 0;
  auto need = [&](size_t n) { return i + n < words.size(); };
  auto arg = [&](size_t k) { return words[i + k].c_str(); };
  for (; i < words.size(); ++i) {
    const std::string &a = words[i];
    if (a == "wait" && need(1)) {
      peer.serve(now_ms() + static_cast<long long>(std::atof(arg(1)) * 1000));
      i += 1;
    } else if (a == "pos" && need(2)) {
      peer.x = static_cast<uint16_t>(std::atoi(arg(1)));
      peer.y = static_cast<uint16_t>(std::atoi(arg(2)));
      i += 2;
    } else if (a == "facing" && need(1)) {
      peer.facing = static_cast<int8_t>(std::atoi(arg(1)));
      i += 1;
    } else if (a == "move" && need(1)) {
      peer.move_dir = static_cast<int8_t>(std::atoi(arg(1)));
      i += 1;
    } else if (a == "flags" && need(1)) {
      peer.flags = static_cast<uint16_t>(std::atoi(arg(1)));
      i += 1;
    } else if (a == "hits" && need(1)) {
      peer.hits = static_cast<uint16_t>(std::atoi(arg(1)));
      i += 1;
    } else if (a == "shots" && need(1)) {
      peer.shots = static_cast<uint16_t>(std::atoi(arg(1)));
      i += 1;
    } else if (a == "shot" && need(4)) {
      peer.shot_x = static_cast<uint16_t>(std::atoi(arg(1)));
      peer.shot_y = static_cast<uint16_t>(std::atoi(arg(2)));
      peer.shot_dir = static_cast<int8_t>(std::atoi(arg(3)));
      peer.shot_kind = static_cast<uint8_t>(std::atoi(arg(4)));
      i += 4;
    } else if (a == "powerup" && need(3)) {
      peer.powerup_kind = static_cast<int16_t>(std::atoi(arg(1)));
      peer.powerup_x = static_cast<uint16_t>(std::atoi(arg(2)));
      peer.powerup_y = static_cast<uint16_t>(std::atoi(arg(3)));
      i += 3;
    } else if (a == "taken") {
      uint8_t out[WIRE_LONGEST];
      const int length = wire_build_tag(out, WIRE_PUTAKEN);
      for (int s = 0; s < SLOTS; ++s) peer.send_to(s, out, length);
      say("SENT ZRPUTAKEN");
    } else if (a == "hit" && need(1)) {
      uint8_t out[WIRE_LONGEST];
      const int slot = std::atoi(arg(1));
      say(peer.send_to(slot, out, wire_build_tag(out, WIRE_HIT)) ? "SENT ZRHIT %d" : "NOT SENT ZRHIT %d", slot);
      i += 1;
    } else if ((a == "shoot" || a == "kill" || a == "fire") && need(1)) {
      // An honest hit: a new bullet, reported just short of the victim's
      // tank as last heard, then the hit, then the bullet gone.
      uint8_t out[WIRE_LONGEST];
      const int slot = std::atoi(arg(1));
      // The victim's own copy decides whether its tank can be hit; an
      // honest shooter claims no hit on a tank it sees dead or shielded.
      // "fire" is the cheat's: it shoots whatever it sees.
      const bool alive = a == "fire" || !peer.mortal || (peer.flags & 1);
      const bool hittable =
          alive && slot >= 0 && slot < SLOTS && (a == "fire" || (peer.seen_flags[slot] & 0x21) == 0x01);
      if (slot >= 0 && slot < SLOTS && !hittable) say("NOT SHOT %d flags=%u", slot, peer.seen_flags[slot]);
      if (hittable) {
        ++peer.shots;
        peer.shot_x = static_cast<uint16_t>(peer.seen_x[slot] > 24 ? peer.seen_x[slot] - 24 : 0);
        peer.shot_y = peer.seen_y[slot];
        peer.shot_dir = 3;  // east
        peer.shot_kind = 1;
        peer.send_update();
        // In flight for a few of the victim's frames, as a real shot is.
        peer.serve(now_ms() + 150);
        const bool sent = peer.send_to(slot, out, wire_build_tag(out, WIRE_HIT));
        say(sent ? "SENT ZRHIT %d" : "NOT SENT ZRHIT %d", slot);
        // "kill" counts the hit, as the shooter's copy does in the same frame.
        if (sent && a == "kill") ++peer.hits;
        peer.shot_kind = 0;
        peer.changed = true;
      }
      i += 1;
    } else if (a == "wallshots" && need(1)) {
      // The score cheat: N shots the way the tank faces none (north),
      // each in flight for a moment, and a hit claimed as each ends.
      const int n = std::atoi(arg(1));
      for (int k = 0; k < n && k < 1000; ++k) {
        ++peer.shots;
        peer.shot_x = peer.x;
        peer.shot_y = peer.y;
        peer.shot_dir = 1;  // north
        peer.shot_kind = 1;
        peer.send_update();
        peer.serve(now_ms() + 100);
        peer.shot_kind = 0;
        ++peer.hits;
        peer.send_update();
        peer.serve(now_ms() + 100);
      }
      say("SENT WALLSHOTS %d shots=%u hits=%u", n, unsigned(peer.shots), unsigned(peer.hits));
      i += 1;
    } else if (a == "mortal") {
      peer.mortal = true;
      if (peer.flags & 0x20) peer.shielded_until = now_ms() + 3000;
    } else if (a == "hit-all") {
      // A claim with nothing behind it: no shot in flight, none just fired.
      uint8_t out[WIRE_LONGEST];
      const int length = wire_build_tag(out, WIRE_HIT);
      std::string sent;
      for (int s = 0; s < SLOTS; ++s)
        if (s != peer.local_slot && peer.send_to(s, out, length)) sent += " " + std::to_string(s);
      say("SENT ZRHIT to%s", sent.empty() ? " nobody" : sent.c_str());
    } else if (a == "return-hit" && need(2)) {
      peer.return_slot = std::atoi(arg(1));
      peer.return_dead_seen = false;
      peer.return_hit_sent = false;
      peer.serve(now_ms() + static_cast<long long>(std::atof(arg(2)) * 1000));
      if (!peer.return_hit_sent) say("RETURN TIMEOUT %d dead_seen=%d", peer.return_slot, peer.return_dead_seen ? 1 : 0);
      peer.return_slot = -1;
      i += 2;
    } else if (a == "glide" && need(3)) {
      const double from_x = peer.x, from_y = peer.y;
      const double to_x = std::atof(arg(1)), to_y = std::atof(arg(2));
      const int steps = std::max(1, std::min(10000, static_cast<int>(std::atof(arg(3)) * 50)));
      for (int k = 1; k <= steps; ++k) {
        peer.x = static_cast<uint16_t>(from_x + (to_x - from_x) * k / steps);
        peer.y = static_cast<uint16_t>(from_y + (to_y - from_y) * k / steps);
        peer.send_update();
        peer.last_update = now_ms();
        peer.serve(now_ms() + 20);
      }
      say("GLIDED to %u %u", peer.x, peer.y);
      i += 3;
    } else if (a == "name" && need(1)) {
      std::snprintf(peer.name, sizeof peer.name, "%s", arg(1));
      i += 1;
    } else if (a == "chat" && need(1)) {
      uint8_t out[WIRE_LONGEST];
      const int length = wire_build_pm(out, static_cast<uint16_t>(peer.local_slot), arg(1));
      for (int s = 0; s < SLOTS; ++s) peer.send_to(s, out, length);
      i += 1;
    } else if (a == "chatflood" && need(1)) {
      // N lines as fast as the socket takes them: "flood 1", "flood 2"...
      const int count = std::atoi(arg(1));
      int sent = 0;
      for (int k = 1; k <= count && k <= 100000; ++k) {
        uint8_t out[WIRE_LONGEST];
        char text[32];
        std::snprintf(text, sizeof text, "flood %d", k);
        const int length = wire_build_pm(out, static_cast<uint16_t>(peer.local_slot), text);
        bool any = false;
        for (int s = 0; s < SLOTS; ++s) any = peer.send_to(s, out, length) || any;
        sent += any;
      }
      say("SENT %d CHAT LINES", sent);
      i += 1;
    } else if (a == "walk" && need(2)) {
      // Drives to X Y at 100 px/s, below any tank's speed, an update every
      // 20 ms: along x first, then along y.
      const int tx = std::atoi(arg(1)), ty = std::atoi(arg(2));
      for (int step = 0; step < 2000 && (peer.x != tx || peer.y != ty); ++step) {
        const int dx = tx - peer.x, dy = ty - peer.y;
        if (dx != 0) {
          peer.move_dir = dx > 0 ? 3 : 2;
          peer.x = static_cast<uint16_t>(peer.x + (dx > 0 ? std::min(dx, 2) : std::max(dx, -2)));
        } else {
          peer.move_dir = dy > 0 ? 4 : 1;
          peer.y = static_cast<uint16_t>(peer.y + (dy > 0 ? std::min(dy, 2) : std::max(dy, -2)));
        }
        peer.facing = peer.move_dir;
        peer.changed = true;
        peer.serve(now_ms() + 20);
      }
      peer.move_dir = 0;
      say("WALKED %d %d", tx, ty);
      i += 2;
    } else if (a == "send" && need(2)) {
      std::vector<uint8_t> bytes;
      if (!from_hex(arg(2), bytes)) return usage();
      const int slot = std::atoi(arg(1));
      say(peer.send_to(slot, bytes.data(), static_cast<int>(bytes.size())) ? "SENT %d" : "NOT SENT %d", slot);
      i += 2;
    } else if (a == "welcome") {
      if (peer.listener < 0) peer.listener = listen_on(peer.port);
      peer.hosting = peer.listener >= 0;
      say(peer.hosting ? "WELCOMING" : "ERROR cannot listen on %d", peer.port);
    } else if (a == "silent") {
      peer.updates = false;
    } else if (a == "updates") {
      peer.updates = true;
    } else if (a == "await" && need(3)) {
      peer.await_slot = std::atoi(arg(1));
      peer.await_tag = arg(2);
      peer.await_seen = false;
      peer.serve(now_ms() + static_cast<long long>(std::atof(arg(3)) * 1000));
      const bool seen = peer.await_seen;
      peer.await_slot = -1;
      i += 3;
      if (!seen) {
        say("AWAIT TIMEOUT");
        return EXIT_AWAIT_TIMEOUT;
      }
    } else if (a == "stdin") {
      peer.script_fd = 0;
    } else if (a == "quit") {
      return 0;
    } else {
      say("ERROR unknown action %s", a.c_str());
      return usage();
    }
    peer.changed = true;
  }
  return -1;
}

int run_join(int argc, char **argv, bool two_reads) {
  if (argc < 5) return usage();
  static Peer peer;
  peer.two_reads = two_reads;
  peer.port = std::atoi(argv[3]);
  // A name longer than 15 characters is cut to fit and stays terminated.
  std::snprintf(peer.name, sizeof peer.name, "%s", argv[4]);
  // "ADDR@SLOT" names the host's slot, as a search reply would.
  std::string address = argv[2];
  const size_t at = address.find('@');
  if (at != std::string::npos) {
    peer.host_slot = std::atoi(address.c_str() + at + 1);
    address.resize(at);
    if (peer.host_slot < 0 || peer.host_slot >= SLOTS) return usage();
  }
  const int joined = peer.join(address.c_str());
  if (joined != 0) return joined;
  int result = run_actions(peer, std::vector<std::string>(argv + 5, argv + argc));
  if (result >= 0) return result;
  // Stay in the game until the test stops us (or, reading a script from
  // standard input, until it ends); bounded all the same.
  const long long deadline = now_ms() + 600 * 1000;
  for (int k = 0; k < 100000 && now_ms() < deadline; ++k) {
    peer.serve(deadline, true);
    // serve came back without a line, so there is nothing left to carry out and the run ends with
    // 0.
    if (peer.lines.empty()) break;
    const std::string line = peer.lines.front();
    // One line per turn: a line with a wait or an await is finished before the next begins, even
    // if more have been read.
    peer.lines.erase(peer.lines.begin());
    say("DO %s", line.c_str());
    // Words split at spaces, except that "chat" takes the rest of the line.
    std::vector<std::string> words;
    size_t p = 0;
    while (p < line.size()) {
      const size_t q = line.find(' ', p);
      const std::string word = line.substr(p, q == std::string::npos ? std::string::npos : q - p);
      if (!word.empty()) words.push_back(word);
      if (q == std::string::npos) break;
      p = q + 1;
      // "chat hello there" becomes the two words "chat" and "hello there"; split further, only
      // "hello" would be sent and "there" taken for an action.
      if (words.size() == 1 && words[0] == "chat") {
        words.push_back(line.substr(p));
        break;
      }
    }
    result = run_actions(peer, words);
    if (result >= 0) return result;
  }
  return 0;
}

// host PORT NAME SECONDS [ACTION...]: a game of the peer's own that one
// copy joins; then the actions, as after a join.
int run_host(int argc, char **argv) {
  // Needs the port, the name and the seconds to wait for a joiner; the actions start at argv[5].
  if (argc < 5) return usage();
  static Peer peer;
  peer.port = std::atoi(argv[2]);
  std::snprintf(peer.name, sizeof peer.name, "%s", argv[3]);
  const int hosted = peer.host(std::atof(argv[4]));
  if (hosted != 0) return hosted;
  const int result = run_actions(peer, std::vector<std::string>(argv + 5, argv + argc));
  // Unlike a join, this does not stay on: the process ends with its last action and the connection
  // closes, so a test that needs the game longer ends with a wait.
  return result >= 0 ? result : 0;
}

}  // namespace

// A mode given too few arguments matches none of the tests below and ends in the usage text.
int main(int argc, char **argv) {
  g_start_ms = now_ms();
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "search" && argc >= 4)
    return run_search(argv[2], std::atoi(argv[3]), argc >= 5 ? std::atof(argv[4]) : 3.0);
  if (command == "join") return run_join(argc, argv, false);
  if (command == "join-two-reads") return run_join(argc, argv, true);
  if (command == "connect" && argc >= 5)
    return run_connect(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argv + 5, argc - 5);
  if (command == "answer" && argc >= 7)
    return run_answer(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
  if (command == "host") return run_host(argc, argv);
  if (command == "serve" && argc >= 4) return run_serve(std::atoi(argv[2]), std::atof(argv[3]), argv + 4, argc - 4);
  return usage();
}
