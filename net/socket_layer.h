// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A small object layer over the BSD socket calls. It moves chunks of at most
// NET_CHUNK bytes and knows nothing of messages. Sockets stay blocking for
// reads, whose readiness is tested without waiting; sends never wait: what a
// stream socket does not take at once waits in the endpoint's backlog, and a
// connect gives up after a few seconds. So a frame only waits where a caller
// reads without testing first.
// The system's socket headers come in here, for the whole program: on
// Windows they are Winsock's, without the parts of windows.h whose names
// clash with the graphics library's (BITMAP and RGB live in its GDI part).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// Winsock's poll() has its own name and takes a count of its own type.
using nfds_t = ULONG;
inline int poll(pollfd *set, nfds_t count, int timeout_ms) { return WSAPoll(set, count, timeout_ms); }
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstdint>

// A poll entry for a socket (Winsock's descriptors have a type of their own).
inline pollfd socket_poll_entry(int sock, short events) {
  pollfd p{};
  p.fd = static_cast<decltype(p.fd)>(sock);
  p.events = events;
  return p;
}

constexpr int NET_CHUNK = 2048;  // bytes per queued buffer
constexpr int NET_QUEUE = 10;    // buffers in each queue
constexpr int NET_STREAM = 1;    // socket types (SOCK_STREAM, SOCK_DGRAM)
constexpr int NET_DATAGRAM = 2;
// Bytes a stream endpoint holds back while its peer is slow to take them:
// whole buffers, in order.
constexpr int NET_BACKLOG = 32768;
// A peer that leaves our data waiting this long is given up.
constexpr uint32_t NET_STALL_LIMIT_MS = 5000;
// How long connect_to waits for an answer.
constexpr int NET_CONNECT_WAIT_MS = 3000;

// The socket library of the system, started for as long as one of these
// lives (Winsock must be started before any socket call, even a name
// lookup; POSIX has nothing to start). Counted: any number may live.
class SocketLibrary {
 public:
  SocketLibrary();
  ~SocketLibrary();
  SocketLibrary(const SocketLibrary &) = delete;
  SocketLibrary &operator=(const SocketLibrary &) = delete;

  bool started;
};

// One IPv4 interface of this machine, addresses in host order.
struct NetInterface {
  uint32_t address;
  uint32_t broadcast;  // 0 when the interface has none
  bool up;
  bool loopback;
};

// This machine's IPv4 interfaces, at most max of them: the count.
constexpr int NET_INTERFACES = 32;
int net_local_interfaces(NetInterface *out, int max);

// One socket descriptor; -1 when there is none. (Winsock's handles are
// wider than int, but the system keeps them within 32 bits.)
class SocketHandle {
 public:
  explicit SocketHandle(int type);
  ~SocketHandle();
  SocketHandle(const SocketHandle &) = delete;
  SocketHandle &operator=(const SocketHandle &) = delete;

  void close();
  bool open(int type);
  bool reopen();
  bool set_no_delay();
  // Keepalive probes and a limit on unacknowledged data, so that a peer
  // whose cable was pulled makes the connection fail within seconds
  // instead of hours.
  bool set_liveness_checks();

  int sock;
  int type;
};

// The numbers are bit values, but only one is set at a time.
enum class EndpointState : int {
  Closed = 0,
  Accepted = 1,
  Connected = 2,
  Listening = 4,
  Bound = 8,
  Broadcasting = 16,
  // A connect begun with begin_connect that has not finished yet; only
  // join sees it, and it never outlives the join.
  Connecting = 32,
  Failed = 64,
};

// One socket with a state, an address and fixed send and receive queues.
class NetEndpoint {
 public:
  explicit NetEndpoint(int type);
  ~NetEndpoint();
  NetEndpoint(const NetEndpoint &) = delete;
  NetEndpoint &operator=(const NetEndpoint &) = delete;

  bool attach(int socket, const sockaddr_in &peer_address);
  void close();
  bool connect_to(const char *address_text, uint16_t port);
  // A connect that does not wait: true when it is under way (Connecting)
  // or already done (Connected); false when it failed at once (Closed).
  bool begin_connect(const char *address_text, uint16_t port);
  // Looks once, without waiting, whether a begun connect has finished:
  // 1 Connected, 0 still Connecting, -1 failed (Closed).
  int settle_connect();
  bool mark_connected();
  bool bind_to(uint16_t port);
  bool listen_on(uint16_t port);
  void set_destination(const char *address_text, uint16_t port);
  int queue_send(const void *data, int length);
  int queue_send_open(const void *data, int length);
  int flush();
  int flush_to();
  int broadcast(const void *data, int length, uint16_t port);
  // Sends one datagram to address:port at once (used for the broadcast
  // address of each interface); returns the bytes sent.
  int send_datagram_to(const void *data, int length, uint32_t address, uint16_t port);
  bool is_readable();
  // Waits at most timeout_ms for something to read; true when there is.
  bool wait_readable(int timeout_ms);
  int receive();
  int receive_from();
  int pop_received(void *dst, int max);
  int pop_received_from(void *dst, int max, sockaddr_in *source);
  int pop_received_from_text(void *dst, int max, char *source_text, int capacity);
  // Host-order IPv4 address of address (the peer of an accepted or
  // connected stream).
  uint32_t peer_address() const;

  SocketHandle handle;
  EndpointState state;
  uint16_t port;
  uint8_t *send_buffers[NET_QUEUE];
  int16_t send_lengths[NET_QUEUE];
  sockaddr_in address;
  int16_t send_count;
  uint8_t *receive_buffers[NET_QUEUE];
  int16_t receive_lengths[NET_QUEUE];
  sockaddr_in receive_sources[NET_QUEUE];
  uint32_t receive_locals[NET_QUEUE];
  int16_t receive_count;
  // Host-order local address the last popped datagram was sent to (the
  // address of the interface it came in on), 0 when unknown.
  uint32_t popped_local_address;
  // The system's error of the latest bind_to (errno, or Winsock's error on
  // Windows), 0 when it succeeded.
  int bind_error;
  // Stream sends the socket has not taken yet: bytes backlog[backlog_start]
  // up to backlog[backlog_end]. stalled_since is when the backlog was last
  // empty.
  uint8_t *backlog;
  int backlog_start;
  int backlog_end;
  uint32_t stalled_since;
  uint32_t stall_limit_ms;
  // Whether a backlog that does not drain for stall_limit_ms fails the
  // connection. A game connection holds it back until its peer has sent
  // its first state update: before that the peer may still be joining and
  // not reading yet.
  bool stall_watched;
  // Arms the stall limit, counting from now for what already waits.
  void watch_stalls();

  // Bytes waiting in the backlog.
  int backlog_length() const;
  // Host-order IPv4 address of this end of a connection, 0 when unknown.
  uint32_t local_address() const;
  // The port this end is bound to (one the system picked for port 0), 0
  // when unknown.
  uint16_t local_port() const;
  // Host-order IPv4 address this machine uses to reach address (the source
  // address of the route toward it), 0 when there is no route.
  static uint32_t route_address_toward(uint32_t address);

 private:
  int send_datagram(const uint8_t *data, int length);
  void send_stream(const uint8_t *data, int length);
  int send_now(const uint8_t *data, int length);
  void drain_backlog();
  void keep_in_backlog(const uint8_t *data, int length);
  int receive_chunk(bool with_source);
  void become_connected();
};

// A listening endpoint with a fixed table of connection entries, polled
// once per frame.
class NetServer {
 public:
  NetServer(int count, uint16_t port, int type);
  ~NetServer();
  NetServer(const NetServer &) = delete;
  NetServer &operator=(const NetServer &) = delete;

  NetEndpoint *connection(int index);
  bool listen(uint16_t port);
  void poll();

  NetEndpoint *listener;
  NetEndpoint **connections;
  int count;
  uint16_t port;
  // Readiness of the Connected entries, one slot per entry; stands in for
  // the read and write sets (poll has no limit on descriptor numbers).
  pollfd *poll_set;
  int *poll_entry;
};

// Keeps the socket library's place in start-up and shutdown (POSIX has no
// library to start) and owns every endpoint and server added to it.
class NetSystem {
 public:
  SocketLibrary library;
  NetSystem();
  ~NetSystem();
  NetSystem(const NetSystem &) = delete;
  NetSystem &operator=(const NetSystem &) = delete;

  int add_endpoint(int type);
  NetEndpoint *endpoint(int index);
  int add_server(int count, uint16_t port, int type);
  NetServer *server(int index);

  NetServer **servers;
  int server_count;
  NetEndpoint **endpoints;
  int endpoint_count;
};

// Whether a game could listen on TCP port now: 0 when it could, else the
// bind's error (EADDRINUSE: another program, most likely another copy of
// the game, has it). The port is free again when this returns.
int net_stream_port_error(uint16_t port);
