// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/socket_layer.h"

#ifdef _WIN32
#include <mstcpip.h>
// Winsock's names MinGW's headers lack, with the values Windows gives them.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#ifndef TCP_MAXRT
#define TCP_MAXRT 5
#endif
#else
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/timer.h"

namespace {

// The few places where Winsock and POSIX sockets differ; the rest of the
// file speaks POSIX, with errno's names for the errors.
#ifdef _WIN32
using socket_length = int;
// Sends never raise a signal on Windows, and sockets there are non-blocking
// from the start (see open_socket), so no flag is needed for either.
constexpr int SEND_FLAGS = 0;
constexpr int RECEIVE_TRUNCATED = 0;

int last_error() {
  switch (WSAGetLastError()) {
    case WSAEWOULDBLOCK: return EWOULDBLOCK;
    case WSAEINPROGRESS: return EINPROGRESS;
    case WSAEALREADY: return EALREADY;
    case WSAEINTR: return EINTR;
    case WSAEADDRINUSE: return EADDRINUSE;
    case WSAEACCES: return EACCES;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    case WSAEMSGSIZE: return EMSGSIZE;
    case WSAECONNRESET: return ECONNRESET;
    default: return EIO;
  }
}

void close_socket(int s) { ::closesocket(static_cast<SOCKET>(s)); }

bool set_blocking(int s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &non_blocking) == 0;
}

int open_socket(int type) {
  SOCKET s = ::socket(AF_INET, type, 0);
  if (s == INVALID_SOCKET) return -1;
  // Winsock has no per-call "don't wait" flag: every socket stays
  // non-blocking, and reads are only made when readiness was seen.
  set_blocking(static_cast<int>(s), false);
  if (type == SOCK_DGRAM) {
    // Otherwise a datagram to a closed port makes the next read fail with
    // WSAECONNRESET, which would close the search.
    BOOL off = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
  }
  return static_cast<int>(s);
}

// Connected sockets stay non-blocking on Windows (see open_socket).
bool leave_connect_mode(int) { return true; }
#else
using socket_length = socklen_t;
// A closed peer must not raise SIGPIPE; a full socket must not wait.
constexpr int SEND_FLAGS = MSG_NOSIGNAL | MSG_DONTWAIT;
// MSG_TRUNC reports a datagram's real length, so one too long for a buffer
// is recognised and dropped instead of taken cut short.
constexpr int RECEIVE_TRUNCATED = MSG_TRUNC;

int last_error() { return errno; }

void close_socket(int s) { ::close(s); }

bool set_blocking(int s, bool blocking) {
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) return false;
  return fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

int open_socket(int type) { return ::socket(AF_INET, type, 0); }

// Back to blocking mode for the reads that test readiness first.
bool leave_connect_mode(int s) { return set_blocking(s, true); }
#endif

// Socket options take their value through a char pointer on Windows.
template <typename T>
bool set_option(int s, int level, int name, const T &value) {
  return setsockopt(s, level, name, reinterpret_cast<const char *>(&value), sizeof value) == 0;
}

sockaddr_in make_address(uint32_t network_order_address, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = network_order_address;
  return a;
}

// select() also calls a socket readable when it is at its end or in error.
constexpr short READABLE = POLLIN | POLLHUP | POLLERR;

// Liveness checks on game connections: the first probe after this many
// idle seconds, then one every few seconds, and give up after a few
// unanswered; data unacknowledged for the user time-out fails the
// connection even while updates keep the link from ever being idle.
constexpr int KEEPALIVE_IDLE_S = 4;
constexpr int KEEPALIVE_INTERVAL_S = 2;
constexpr int KEEPALIVE_PROBES = 3;
constexpr unsigned USER_TIMEOUT_MS = 10000;

// Signals interrupting one call are retried this often at most.
constexpr int INTERRUPT_RETRIES = 100;

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

// ---------------------------------------------------------------- SocketLibrary

#ifdef _WIN32
SocketLibrary::SocketLibrary() : started(false) {
  WSADATA data;
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketLibrary::~SocketLibrary() {
  if (started) WSACleanup();
}

// Winsock lists the interfaces with their masks; the broadcast address is
// worked out from the mask, as the listed one is always the limited one.
int net_local_interfaces(NetInterface *out, int max) {
  SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return 0;
  INTERFACE_INFO list[32];
  DWORD bytes = 0;
  int count = 0;
  if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &bytes, nullptr, nullptr) == 0) {
    const int listed = static_cast<int>(bytes / sizeof list[0]);
    for (int i = 0; i < listed && count < max; ++i) {
      const INTERFACE_INFO &info = list[i];
      if (info.iiAddress.Address.sa_family != AF_INET) continue;
      uint32_t address = ntohl(info.iiAddress.AddressIn.sin_addr.s_addr);
      uint32_t mask = ntohl(info.iiNetmask.AddressIn.sin_addr.s_addr);
      NetInterface &n = out[count++];
      n.address = address;
      n.broadcast = (info.iiFlags & IFF_BROADCAST) ? (address | ~mask) : 0;
      n.up = (info.iiFlags & IFF_UP) != 0;
      n.loopback = (info.iiFlags & IFF_LOOPBACK) != 0;
    }
  }
  ::closesocket(s);
  return count;
}
#else
SocketLibrary::SocketLibrary() : started(true) {}

SocketLibrary::~SocketLibrary() {}

int net_local_interfaces(NetInterface *out, int max) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int count = 0;
  for (ifaddrs *i = list; i && count < max; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    NetInterface &n = out[count++];
    n.address = ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
    n.broadcast = (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr
                      ? ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_broadaddr)->sin_addr.s_addr)
                      : 0;
    n.up = (i->ifa_flags & IFF_UP) != 0;
    n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
  }
  freeifaddrs(list);
  return count;
}
#endif

// ---------------------------------------------------------------- SocketHandle

SocketHandle::SocketHandle(int type) : sock(-1), type(type) {}

SocketHandle::~SocketHandle() { close(); }

void SocketHandle::close() {
  if (sock >= 0) {
    close_socket(sock);
    sock = -1;
  }
}

bool SocketHandle::open(int new_type) {
  close();
  type = new_type;
  sock = open_socket(type);
  return sock >= 0;
}

bool SocketHandle::reopen() { return open(type); }

bool SocketHandle::set_no_delay() {
  if (sock < 0) return false;
  // Linux wants an int-sized option value.
  int one = 1;
  return set_option(sock, IPPROTO_TCP, TCP_NODELAY, one);
}

bool SocketHandle::set_liveness_checks() {
  if (sock < 0 || type != NET_STREAM) return false;
  int one = 1;
  bool ok = set_option(sock, SOL_SOCKET, SO_KEEPALIVE, one);
#ifdef _WIN32
  // Windows sets the probe times in one call; its user time-out is the
  // longest retransmission time, in seconds.
  tcp_keepalive keepalive{1, KEEPALIVE_IDLE_S * 1000u, KEEPALIVE_INTERVAL_S * 1000u};
  DWORD returned = 0;
  ok = WSAIoctl(static_cast<SOCKET>(sock), SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0,
                &returned, nullptr, nullptr) == 0 && ok;
  DWORD max_retransmission_s = USER_TIMEOUT_MS / 1000;
  set_option(sock, IPPROTO_TCP, TCP_MAXRT, max_retransmission_s);
#else
  int idle = KEEPALIVE_IDLE_S, interval = KEEPALIVE_INTERVAL_S, probes = KEEPALIVE_PROBES;
  unsigned user_timeout = USER_TIMEOUT_MS;
  ok = set_option(sock, IPPROTO_TCP, TCP_KEEPIDLE, idle) && ok;
  ok = set_option(sock, IPPROTO_TCP, TCP_KEEPINTVL, interval) && ok;
  ok = set_option(sock, IPPROTO_TCP, TCP_KEEPCNT, probes) && ok;
  ok = set_option(sock, IPPROTO_TCP, TCP_USER_TIMEOUT, user_timeout) && ok;
#endif
  return ok;
}

// ----------------------------------------------------------------- NetEndpoint

NetEndpoint::NetEndpoint(int type)
    : handle(type),
      state(EndpointState::Closed),
      port(0),
      send_count(0),
      receive_count(0),
      popped_local_address(0),
      bind_error(0),
      backlog(new uint8_t[NET_BACKLOG]),
      backlog_start(0),
      backlog_end(0),
      stalled_since(0),
      stall_limit_ms(NET_STALL_LIMIT_MS),
      stall_watched(true) {
  handle.open(type);
  for (int i = 0; i < NET_QUEUE; ++i) {
    send_buffers[i] = new uint8_t[NET_CHUNK];
    receive_buffers[i] = new uint8_t[NET_CHUNK];
    send_lengths[i] = 0;
    receive_lengths[i] = 0;
    std::memset(&receive_sources[i], 0, sizeof receive_sources[i]);
    receive_locals[i] = 0;
  }
  std::memset(&address, 0, sizeof address);
}

NetEndpoint::~NetEndpoint() {
  for (int i = 0; i < NET_QUEUE; ++i) {
    delete[] send_buffers[i];
    delete[] receive_buffers[i];
  }
  delete[] backlog;
  handle.close();
}

bool NetEndpoint::attach(int socket, const sockaddr_in &peer_address) {
  handle.close();
  handle.sock = socket;
  address = peer_address;
  state = EndpointState::Accepted;
  send_count = 0;
  receive_count = 0;
  backlog_start = backlog_end = 0;
  stall_watched = true;
  handle.set_liveness_checks();
  return true;
}

void NetEndpoint::close() {
  handle.close();
  state = EndpointState::Closed;
  send_count = 0;
  receive_count = 0;
  backlog_start = backlog_end = 0;
}

bool NetEndpoint::connect_to(const char *address_text, uint16_t to_port) {
  // A listed player whose machine does not answer would otherwise hold the
  // caller for the system's connect time-out, about two minutes.
  if (!begin_connect(address_text, to_port)) return false;
  // Bounded by time alone: signals may cut the wait short any number of
  // times.
  uint32_t start = timeGetTime();
  while (state == EndpointState::Connecting) {
    uint32_t waited = timeGetTime() - start;
    if (waited >= static_cast<uint32_t>(NET_CONNECT_WAIT_MS)) break;
    pollfd p = socket_poll_entry(handle.sock, POLLOUT);
    int r = ::poll(&p, 1, NET_CONNECT_WAIT_MS - static_cast<int>(waited));
    if (r < 0 && last_error() == EINTR) continue;
    if (r <= 0) break;
    settle_connect();
  }
  if (state == EndpointState::Connected) return true;
  close();
  return false;
}

bool NetEndpoint::begin_connect(const char *address_text, uint16_t to_port) {
  address = make_address(inet_addr(address_text), to_port);
  backlog_start = backlog_end = 0;
  stall_watched = true;
  if (handle.sock < 0) handle.reopen();
  if (handle.sock < 0 || !set_blocking(handle.sock, false)) {
    close();
    return false;
  }
  int r = -1, error = 0;
  for (int tries = 0; tries < INTERRUPT_RETRIES; ++tries) {
    r = ::connect(handle.sock, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    error = r == 0 ? 0 : last_error();
    if (r == 0 || error != EINTR) break;
  }
  if (r == 0) {
    become_connected();
    return state == EndpointState::Connected;
  }
  // An interrupted connect goes on in the background like one in progress
  // (Winsock says "would block" for one in progress).
  if (error == EINPROGRESS || error == EINTR || error == EALREADY || would_block(error)) {
    state = EndpointState::Connecting;
    return true;
  }
  // A socket whose connect failed is not reliably reusable: start afresh.
  close();
  return false;
}

int NetEndpoint::settle_connect() {
  if (state == EndpointState::Connected) return 1;
  if (state != EndpointState::Connecting || handle.sock < 0) return -1;
  pollfd p = socket_poll_entry(handle.sock, POLLOUT);
  int r = ::poll(&p, 1, 0);
  if (r == 0 || (r < 0 && last_error() == EINTR)) return 0;
  int error = 0;
  socket_length length = sizeof error;
  if (r > 0 && getsockopt(handle.sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 &&
      error == 0) {
    become_connected();
    if (state == EndpointState::Connected) return 1;
  }
  close();
  return -1;
}

void NetEndpoint::become_connected() {
  if (!leave_connect_mode(handle.sock)) {
    close();
    return;
  }
  state = EndpointState::Connected;
  handle.set_liveness_checks();
}

bool NetEndpoint::mark_connected() {
  state = EndpointState::Connected;
  return true;
}

bool NetEndpoint::bind_to(uint16_t to_port) {
  if (handle.sock < 0) handle.reopen();
  if (handle.sock < 0) return false;
  if (handle.type == NET_STREAM) {
    // A game restarted within a minute must get its port back although the
    // old connections still linger in TIME_WAIT.
#ifndef _WIN32
    // (On Windows the same option would let another program take the port
    // from under a running game; TIME_WAIT does not block a bind there.)
    int one = 1;
    set_option(handle.sock, SOL_SOCKET, SO_REUSEADDR, one);
#endif
  }
  if (handle.type == NET_DATAGRAM) {
    // Each datagram then tells on which local address it arrived, so that
    // an answer can name an address the asker reaches.
#ifndef _WIN32
    // (Winsock gives it only through an extension call; there the local
    // address stays unknown and answers name the route's address.)
    int one = 1;
    set_option(handle.sock, IPPROTO_IP, IP_PKTINFO, one);
#endif
  }
  sockaddr_in any = make_address(htonl(INADDR_ANY), to_port);
  bind_error = ::bind(handle.sock, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0 ? 0 : last_error();
  // Listening without the port would listen on a random one instead.
  if (handle.type == NET_STREAM && bind_error == 0) (void)::listen(handle.sock, 20);
  port = to_port;
  state = EndpointState::Bound;
  return true;
}

bool NetEndpoint::listen_on(uint16_t to_port) {
  if (!bind_to(to_port)) return false;
  state = EndpointState::Listening;
  return true;
}

void NetEndpoint::set_destination(const char *address_text, uint16_t to_port) {
  address = make_address(inet_addr(address_text), to_port);
}

int NetEndpoint::queue_send(const void *data, int length) {
  if (length < 0) length = 0;
  if (length > NET_CHUNK) length = NET_CHUNK;
  if (send_count >= NET_QUEUE) return 0;
  std::memcpy(send_buffers[send_count], data, static_cast<size_t>(length));
  send_lengths[send_count] = static_cast<int16_t>(length);
  ++send_count;
  return length;
}

int NetEndpoint::queue_send_open(const void *data, int length) {
  if (handle.sock < 0) handle.reopen();
  return queue_send(data, length);
}

// One datagram to the stored address, without waiting: a datagram the
// socket cannot take now is lost like one lost on the way.
int NetEndpoint::send_datagram(const uint8_t *data, int length) {
  for (int tries = 0; tries < INTERRUPT_RETRIES; ++tries) {
    auto r = ::sendto(handle.sock, reinterpret_cast<const char *>(data), length, SEND_FLAGS,
                      reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (r < 0 && last_error() == EINTR) continue;
    if (r < 0 && would_block(last_error())) return 0;
    return r < 0 ? -1 : static_cast<int>(r);
  }
  return -1;
}

int NetEndpoint::backlog_length() const { return backlog_end - backlog_start; }

// Keeps a whole buffer (or the unsent rest of one) behind what already
// waits; a buffer that does not fit is dropped whole, so the peer never
// gets half a message.
void NetEndpoint::keep_in_backlog(const uint8_t *data, int length) {
  if (backlog_length() == 0) {
    backlog_start = backlog_end = 0;
    stalled_since = timeGetTime();
  }
  if (backlog_end + length > NET_BACKLOG && backlog_start > 0) {
    std::memmove(backlog, backlog + backlog_start, static_cast<size_t>(backlog_length()));
    backlog_end -= backlog_start;
    backlog_start = 0;
  }
  if (backlog_end + length > NET_BACKLOG) return;
  std::memcpy(backlog + backlog_end, data, static_cast<size_t>(length));
  backlog_end += length;
}

// Hands the socket as much of the backlog as it takes now. A peer that has
// not let the backlog empty for stall_limit_ms has stopped reading (a
// frozen one still trickles a little in as its kernel packs its buffers):
// its connection fails like a broken one.
void NetEndpoint::drain_backlog() {
  int sent = send_now(backlog + backlog_start, backlog_length());
  if (sent < 0) {
    state = EndpointState::Failed;
    return;
  }
  backlog_start += sent;
  if (backlog_length() == 0) {
    backlog_start = backlog_end = 0;
  } else if (stall_watched && timeGetTime() - stalled_since >= stall_limit_ms) {
    state = EndpointState::Failed;
  }
}

void NetEndpoint::watch_stalls() {
  if (stall_watched) return;
  stall_watched = true;
  stalled_since = timeGetTime();
}

// One buffer on a stream, in order after anything still waiting. An error
// marks the endpoint Failed; a full socket only delays the bytes.
void NetEndpoint::send_stream(const uint8_t *data, int length) {
  if (backlog_length() > 0) drain_backlog();
  if (backlog_length() > 0) {
    keep_in_backlog(data, length);
    return;
  }
  int sent = send_now(data, length);
  if (sent < 0) {
    state = EndpointState::Failed;
    return;
  }
  if (sent < length) keep_in_backlog(data + sent, length - sent);
}

// As much of the bytes as the socket takes without waiting: the count, or
// -1 when the connection is broken.
int NetEndpoint::send_now(const uint8_t *data, int length) {
  int sent = 0;
  for (int tries = 0; tries < INTERRUPT_RETRIES && sent < length; ++tries) {
    auto r = ::send(handle.sock, reinterpret_cast<const char *>(data + sent), length - sent, SEND_FLAGS);
    if (r < 0 && last_error() == EINTR) continue;
    if (r < 0 && would_block(last_error())) break;
    if (r <= 0) return -1;
    sent += static_cast<int>(r);
  }
  return sent;
}

int NetEndpoint::flush() {
  int processed = send_count;
  if (processed == 0 && backlog_length() > 0) drain_backlog();
  for (int i = 0; i < processed; ++i) {
    if (handle.type == NET_STREAM) {
      send_stream(send_buffers[i], send_lengths[i]);
    } else if (send_datagram(send_buffers[i], send_lengths[i]) < 0) {
      state = EndpointState::Failed;
    }
  }
  send_count = 0;
  return processed;
}

int NetEndpoint::flush_to() {
  int processed = send_count;
  for (int i = 0; i < processed; ++i)
    if (send_datagram(send_buffers[i], send_lengths[i]) < 0) state = EndpointState::Failed;
  send_count = 0;
  return processed;
}

int NetEndpoint::broadcast(const void *data, int length, uint16_t to_port) {
  if (handle.sock < 0 || handle.type != NET_DATAGRAM) handle.open(NET_DATAGRAM);
  if (handle.sock < 0) return 0;
  state = EndpointState::Broadcasting;
  int one = 1;
  set_option(handle.sock, SOL_SOCKET, SO_BROADCAST, one);
  address = make_address(htonl(INADDR_BROADCAST), to_port);
  int sent = send_datagram(static_cast<const uint8_t *>(data), length);
  return sent < 0 ? 0 : sent;
}

int NetEndpoint::send_datagram_to(const void *data, int length, uint32_t to_address,
                                  uint16_t to_port) {
  if (handle.sock < 0 || handle.type != NET_DATAGRAM) handle.open(NET_DATAGRAM);
  if (handle.sock < 0) return 0;
  int one = 1;
  set_option(handle.sock, SOL_SOCKET, SO_BROADCAST, one);
  sockaddr_in to = make_address(htonl(to_address), to_port);
  auto r = ::sendto(handle.sock, static_cast<const char *>(data), length, SEND_FLAGS,
                    reinterpret_cast<const sockaddr *>(&to), sizeof to);
  return r < 0 ? 0 : static_cast<int>(r);
}

// A signal that cuts the wait short (an operator's SIGUSR1 to a computer
// player, say) is no answer from the peer: the wait goes on for the time
// that is left, however many signals come.
bool NetEndpoint::wait_readable(int timeout_ms) {
  if (handle.sock < 0) return false;
  const uint32_t start = timeGetTime();
  const uint32_t limit = timeout_ms > 0 ? static_cast<uint32_t>(timeout_ms) : 0;
  for (;;) {
    const uint32_t waited = timeGetTime() - start;
    const int left = waited < limit ? static_cast<int>(limit - waited) : 0;
    pollfd p = socket_poll_entry(handle.sock, POLLIN);
    int r = ::poll(&p, 1, left);
    if (r < 0 && last_error() == EINTR && left > 0) continue;
    return r > 0 && (p.revents & READABLE) != 0;
  }
}

bool NetEndpoint::is_readable() { return wait_readable(0); }

int NetEndpoint::receive_chunk(bool with_source) {
  if (receive_count >= NET_QUEUE) return 0;
  uint8_t *buffer = receive_buffers[receive_count];
  sockaddr_in source;
  std::memset(&source, 0, sizeof source);
  long r;
  uint32_t local = 0;
#ifdef _WIN32
  if (handle.type == NET_DATAGRAM) {
    socket_length source_length = sizeof source;
    r = ::recvfrom(handle.sock, reinterpret_cast<char *>(buffer), NET_CHUNK, 0,
                   reinterpret_cast<sockaddr *>(&source), &source_length);
    // Winsock refuses a datagram too long for the buffer (and drops it);
    // a read that would wait found nothing. Neither ends the socket.
    if (r < 0 && (last_error() == EMSGSIZE || would_block(last_error()))) return 0;
    if (r == 0) return 0;
  }
#else
  if (handle.type == NET_DATAGRAM) {
    iovec part{buffer, NET_CHUNK};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr m;
    std::memset(&m, 0, sizeof m);
    m.msg_name = &source;
    m.msg_namelen = sizeof source;
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    r = ::recvmsg(handle.sock, &m, RECEIVE_TRUNCATED);
    if (r > NET_CHUNK || r == 0) return 0;  // an empty datagram is no end of anything
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); r > 0 && c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      local = ntohl(info.ipi_spec_dst.s_addr);
    }
  }
#endif
  else if (with_source) {
    socket_length source_length = sizeof source;
    r = ::recvfrom(handle.sock, reinterpret_cast<char *>(buffer), NET_CHUNK, 0,
                   reinterpret_cast<sockaddr *>(&source), &source_length);
  } else {
    r = ::recv(handle.sock, reinterpret_cast<char *>(buffer), NET_CHUNK, 0);
  }
  if (r <= 0) {
    state = EndpointState::Failed;
    return static_cast<int>(r);
  }
  receive_lengths[receive_count] = static_cast<int16_t>(r);
  receive_sources[receive_count] = source;
  receive_locals[receive_count] = local;
  ++receive_count;
  return static_cast<int>(r);
}

int NetEndpoint::receive() { return receive_chunk(false); }

int NetEndpoint::receive_from() { return receive_chunk(true); }

int NetEndpoint::pop_received_from(void *dst, int max, sockaddr_in *source) {
  if (receive_count == 0) {
    if (max > 0) static_cast<uint8_t *>(dst)[0] = 0;
    return 0;
  }
  int n = receive_lengths[0];
  if (max < n) n = max < 0 ? 0 : max;
  std::memcpy(dst, receive_buffers[0], static_cast<size_t>(n));
  if (source) *source = receive_sources[0];
  popped_local_address = receive_locals[0];
  // The front buffer moves to the back, so no buffer is ever allocated.
  uint8_t *front = receive_buffers[0];
  for (int i = 1; i < NET_QUEUE; ++i) receive_buffers[i - 1] = receive_buffers[i];
  receive_buffers[NET_QUEUE - 1] = front;
  for (int i = 1; i < receive_count; ++i) {
    receive_lengths[i - 1] = receive_lengths[i];
    receive_sources[i - 1] = receive_sources[i];
    receive_locals[i - 1] = receive_locals[i];
  }
  --receive_count;
  return n;
}

int NetEndpoint::pop_received(void *dst, int max) { return pop_received_from(dst, max, nullptr); }

int NetEndpoint::pop_received_from_text(void *dst, int max, char *source_text, int capacity) {
  bool had_chunk = receive_count > 0;
  sockaddr_in source;
  int n = pop_received_from(dst, max, &source);
  if (had_chunk && source_text && capacity > 0) {
    char dotted[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &source.sin_addr, dotted, sizeof dotted)) dotted[0] = '\0';
    std::snprintf(source_text, static_cast<size_t>(capacity), "%s", dotted);
  }
  return n;
}

uint32_t NetEndpoint::peer_address() const { return ntohl(address.sin_addr.s_addr); }

uint32_t NetEndpoint::local_address() const {
  sockaddr_in local;
  socket_length length = sizeof local;
  if (handle.sock < 0 || getsockname(handle.sock, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
      local.sin_family != AF_INET)
    return 0;
  return ntohl(local.sin_addr.s_addr);
}

uint16_t NetEndpoint::local_port() const {
  sockaddr_in local;
  socket_length length = sizeof local;
  if (handle.sock < 0 || getsockname(handle.sock, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
      local.sin_family != AF_INET)
    return 0;
  return ntohs(local.sin_port);
}

uint32_t NetEndpoint::route_address_toward(uint32_t to_address) {
  // Connecting a datagram socket sends nothing; it only picks the route.
  int s = open_socket(SOCK_DGRAM);
  if (s < 0) return 0;
  sockaddr_in to = make_address(htonl(to_address), 9);
  sockaddr_in local;
  socket_length length = sizeof local;
  uint32_t found = 0;
  if (::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) == 0 && local.sin_family == AF_INET)
    found = ntohl(local.sin_addr.s_addr);
  close_socket(s);
  return found;
}

// ------------------------------------------------------------------- NetServer

NetServer::NetServer(int count, uint16_t port, int type)
    : listener(new NetEndpoint(type)),
      connections(new NetEndpoint *[count > 0 ? count : 1]),
      count(count > 0 ? count : 0),
      port(port),
      poll_set(new pollfd[count > 0 ? count : 1]),
      poll_entry(new int[count > 0 ? count : 1]) {
  for (int i = 0; i < this->count; ++i) connections[i] = new NetEndpoint(type);
}

NetServer::~NetServer() {
  for (int i = 0; i < count; ++i) delete connections[i];
  delete[] connections;
  delete listener;
  delete[] poll_set;
  delete[] poll_entry;
}

NetEndpoint *NetServer::connection(int index) {
  return index >= 0 && index < count ? connections[index] : nullptr;
}

bool NetServer::listen(uint16_t new_port) {
  port = new_port;
  return listener->listen_on(new_port);
}

void NetServer::poll() {
  for (int i = 0; i < count; ++i) {
    if (connections[i]->state != EndpointState::Closed) continue;
    if (listener->state == EndpointState::Listening && listener->is_readable()) {
      sockaddr_in peer;
      socket_length peer_length = sizeof peer;
      auto s = ::accept(listener->handle.sock, reinterpret_cast<sockaddr *>(&peer), &peer_length);
      if (s != static_cast<decltype(s)>(-1)) connections[i]->attach(static_cast<int>(s), peer);
    }
    break;
  }

  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (connections[i]->state != EndpointState::Connected || connections[i]->handle.sock < 0)
      continue;
    poll_set[n] = socket_poll_entry(connections[i]->handle.sock, POLLIN | POLLOUT);
    poll_entry[n] = i;
    ++n;
  }
  if (n == 0) return;
  int ready = ::poll(poll_set, static_cast<nfds_t>(n), 0);
  for (int j = 0; j < n; ++j) {
    NetEndpoint *c = connections[poll_entry[j]];
    short events = ready > 0 ? poll_set[j].revents : 0;
    if (events & READABLE) c->receive();
    // A backlog is looked at every frame, so that a peer that stopped
    // reading is noticed even while nothing new is sent to it.
    if ((events & POLLOUT) || c->backlog_length() > 0) c->flush();
  }
}

// ------------------------------------------------------------------- NetSystem

// The socket library starts with the first member, before any endpoint.
NetSystem::NetSystem() : servers(nullptr), server_count(0), endpoints(nullptr), endpoint_count(0) {}

NetSystem::~NetSystem() {
  for (int i = 0; i < endpoint_count; ++i) delete endpoints[i];
  delete[] endpoints;
  for (int i = 0; i < server_count; ++i) delete servers[i];
  delete[] servers;
}

int NetSystem::add_endpoint(int type) {
  NetEndpoint **grown = new NetEndpoint *[endpoint_count + 1];
  for (int i = 0; i < endpoint_count; ++i) grown[i] = endpoints[i];
  grown[endpoint_count] = new NetEndpoint(type);
  delete[] endpoints;
  endpoints = grown;
  return endpoint_count++;
}

NetEndpoint *NetSystem::endpoint(int index) {
  return index >= 0 && index < endpoint_count ? endpoints[index] : nullptr;
}

int NetSystem::add_server(int count, uint16_t port, int type) {
  NetServer **grown = new NetServer *[server_count + 1];
  for (int i = 0; i < server_count; ++i) grown[i] = servers[i];
  grown[server_count] = new NetServer(count, port, type);
  delete[] servers;
  servers = grown;
  return server_count++;
}

NetServer *NetSystem::server(int index) {
  return index >= 0 && index < server_count ? servers[index] : nullptr;
}

int net_stream_port_error(uint16_t port) {
  // Bound as the game's own listener is, so that what refuses the game
  // refuses this too; the endpoint closes its socket as it goes.
  NetEndpoint probe(NET_STREAM);
  if (!probe.bind_to(port)) return EBADF;
  return probe.bind_error;
}
