// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/timer.h"

namespace {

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

// ---------------------------------------------------------------- SocketHandle

SocketHandle::SocketHandle(int type) : sock(-1), type(type) {}

SocketHandle::~SocketHandle() { close(); }

void SocketHandle::close() {
  if (sock >= 0) {
    ::close(sock);
    sock = -1;
  }
}

bool SocketHandle::open(int new_type) {
  close();
  type = new_type;
  sock = ::socket(AF_INET, type, 0);
  return sock >= 0;
}

bool SocketHandle::reopen() { return open(type); }

bool SocketHandle::set_no_delay() {
  if (sock < 0) return false;
  // Linux wants an int-sized option value.
  int one = 1;
  return setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

bool SocketHandle::set_liveness_checks() {
  if (sock < 0 || type != NET_STREAM) return false;
  int one = 1, idle = KEEPALIVE_IDLE_S, interval = KEEPALIVE_INTERVAL_S, probes = KEEPALIVE_PROBES;
  unsigned user_timeout = USER_TIMEOUT_MS;
  bool ok = setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) == 0;
  ok = setsockopt(sock, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 && ok;
  ok = setsockopt(sock, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 && ok;
  ok = setsockopt(sock, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0 && ok;
  ok = setsockopt(sock, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout) == 0 && ok;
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
    pollfd p{handle.sock, POLLOUT, 0};
    int r = ::poll(&p, 1, NET_CONNECT_WAIT_MS - static_cast<int>(waited));
    if (r < 0 && errno == EINTR) continue;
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
  int flags = handle.sock >= 0 ? fcntl(handle.sock, F_GETFL) : -1;
  if (flags < 0 || fcntl(handle.sock, F_SETFL, flags | O_NONBLOCK) != 0) {
    close();
    return false;
  }
  int r = -1;
  for (int tries = 0; tries < INTERRUPT_RETRIES; ++tries) {
    r = ::connect(handle.sock, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (r == 0 || errno != EINTR) break;
  }
  if (r == 0) {
    become_connected();
    return state == EndpointState::Connected;
  }
  // An interrupted connect goes on in the background like one in progress.
  if (errno == EINPROGRESS || errno == EINTR || errno == EALREADY) {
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
  pollfd p{handle.sock, POLLOUT, 0};
  int r = ::poll(&p, 1, 0);
  if (r == 0 || (r < 0 && errno == EINTR)) return 0;
  int error = 0;
  socklen_t length = sizeof error;
  if (r > 0 && getsockopt(handle.sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
    become_connected();
    if (state == EndpointState::Connected) return 1;
  }
  close();
  return -1;
}

// Back to blocking mode for the reads that test readiness first.
void NetEndpoint::become_connected() {
  int flags = fcntl(handle.sock, F_GETFL);
  if (flags < 0 || fcntl(handle.sock, F_SETFL, flags & ~O_NONBLOCK) != 0) {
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
    int one = 1;
    setsockopt(handle.sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (handle.type == NET_DATAGRAM) {
    // Each datagram then tells on which local address it arrived, so that
    // an answer can name an address the asker reaches.
    int one = 1;
    setsockopt(handle.sock, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
  }
  sockaddr_in any = make_address(htonl(INADDR_ANY), to_port);
  bind_error = ::bind(handle.sock, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0 ? 0 : errno;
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
// socket cannot take now is lost like one lost on the way. A closed peer
// must not raise SIGPIPE.
int NetEndpoint::send_datagram(const uint8_t *data, int length) {
  for (int tries = 0; tries < INTERRUPT_RETRIES; ++tries) {
    ssize_t r = ::sendto(handle.sock, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && would_block(errno)) return 0;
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
    ssize_t r = ::send(handle.sock, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && would_block(errno)) break;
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
  setsockopt(handle.sock, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  address = make_address(htonl(INADDR_BROADCAST), to_port);
  int sent = send_datagram(static_cast<const uint8_t *>(data), length);
  return sent < 0 ? 0 : sent;
}

int NetEndpoint::send_datagram_to(const void *data, int length, uint32_t to_address,
                                  uint16_t to_port) {
  if (handle.sock < 0 || handle.type != NET_DATAGRAM) handle.open(NET_DATAGRAM);
  if (handle.sock < 0) return 0;
  int one = 1;
  setsockopt(handle.sock, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in to = make_address(htonl(to_address), to_port);
  ssize_t r = ::sendto(handle.sock, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT,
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
    pollfd p{handle.sock, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR && left > 0) continue;
    return r > 0 && (p.revents & READABLE) != 0;
  }
}

bool NetEndpoint::is_readable() { return wait_readable(0); }

int NetEndpoint::receive_chunk(bool with_source) {
  if (receive_count >= NET_QUEUE) return 0;
  uint8_t *buffer = receive_buffers[receive_count];
  sockaddr_in source;
  std::memset(&source, 0, sizeof source);
  ssize_t r;
  uint32_t local = 0;
  if (handle.type == NET_DATAGRAM) {
    // MSG_TRUNC reports a datagram's real length, so one too long for a
    // buffer is recognised and dropped instead of taken cut short.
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
    r = ::recvmsg(handle.sock, &m, MSG_TRUNC);
    if (r > NET_CHUNK || r == 0) return 0;  // an empty datagram is no end of anything
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); r > 0 && c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      local = ntohl(info.ipi_spec_dst.s_addr);
    }
  } else if (with_source) {
    socklen_t source_length = sizeof source;
    r = ::recvfrom(handle.sock, buffer, NET_CHUNK, 0, reinterpret_cast<sockaddr *>(&source),
                   &source_length);
  } else {
    r = ::recv(handle.sock, buffer, NET_CHUNK, 0);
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
  socklen_t length = sizeof local;
  if (handle.sock < 0 || getsockname(handle.sock, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
      local.sin_family != AF_INET)
    return 0;
  return ntohl(local.sin_addr.s_addr);
}

uint32_t NetEndpoint::route_address_toward(uint32_t to_address) {
  // Connecting a datagram socket sends nothing; it only picks the route.
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in to = make_address(htonl(to_address), 9);
  sockaddr_in local;
  socklen_t length = sizeof local;
  uint32_t found = 0;
  if (::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) == 0 && local.sin_family == AF_INET)
    found = ntohl(local.sin_addr.s_addr);
  ::close(s);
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
      socklen_t peer_length = sizeof peer;
      int s = ::accept(listener->handle.sock, reinterpret_cast<sockaddr *>(&peer), &peer_length);
      if (s >= 0) connections[i]->attach(s, peer);
    }
    break;
  }

  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (connections[i]->state != EndpointState::Connected || connections[i]->handle.sock < 0)
      continue;
    poll_set[n] = pollfd{connections[i]->handle.sock, POLLIN | POLLOUT, 0};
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

// POSIX sockets need no library start; the object keeps its place in the
// start-up order all the same.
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
