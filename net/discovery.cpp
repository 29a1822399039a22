// SPDX-License-Identifier: GPL-2.0-or-later
// Finding a running game on the LAN and answering those who look for one.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdio>
#include <cstring>

#include "net/net_state.h"

namespace {

// Datagrams read in one pass of a search.
constexpr int REPLIES_PER_PASS = 64;

// Linux sends the limited broadcast out of one interface only, so the query
// also goes to the broadcast address of every interface that is up.
void broadcast_on_interfaces(NetEndpoint *sender, const uint8_t *query, int length, uint16_t port) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs *i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_broadaddr) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK))
      continue;
    uint32_t to = ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_broadaddr)->sin_addr.s_addr);
    sender->send_datagram_to(query, length, to, port);
  }
  freeifaddrs(list);
}

}  // namespace

void NetState::send_query(bool directed) {
  NetEndpoint *sender = discovery_sender();
  int n = wire_build_tag(scratch, WIRE_FS);
  if (directed) {
    sender->queue_send_open(scratch, n);
    sender->flush_to();
    return;
  }
  sender->broadcast(scratch, n, broadcast_port);
  broadcast_on_interfaces(sender, scratch, n, broadcast_port);
}

bool NetState::start_broadcast_search(uint16_t port) {
  broadcast_port = port;
  discovery_receiver()->bind_to(port);
  NetEndpoint *sender = discovery_sender();
  int n = wire_build_tag(scratch, WIRE_FS);
  int sent = sender->broadcast(scratch, n, port);
  broadcast_on_interfaces(sender, scratch, n, port);
  return sent > 0;
}

bool NetState::start_directed_search(const char *address_text, uint16_t port) {
  broadcast_port = port;
  discovery_receiver()->bind_to(port);
  NetEndpoint *sender = discovery_sender();
  sender->set_destination(address_text, port);
  if (sender->state == EndpointState::Failed) sender->state = EndpointState::Closed;
  int queued = sender->queue_send_open(scratch, wire_build_tag(scratch, WIRE_FS));
  int sent = sender->flush_to();
  return queued > 0 && sent > 0 && sender->state != EndpointState::Failed;
}

bool NetState::poll_search(char *address_out, int capacity, int16_t &port_out, bool directed) {
  NetEndpoint *receiver = discovery_receiver();
  for (int i = 0; i < REPLIES_PER_PASS && receiver->is_readable(); ++i) {
    receiver->receive_from();
    int n = receiver->pop_received(scratch, NET_CHUNK);
    scratch[n] = 0;
    if (n < WIRE_MSI.length || !wire_begins(scratch, n, WIRE_MSI)) continue;
    char dotted[16];
    wire_address_to_text(wire_get_address(scratch + WIRE_MSI_ADDRESS), dotted);
    if (capacity >= 0) std::snprintf(address_out, static_cast<size_t>(capacity) + 1, "%s", dotted);
    std::snprintf(server_address, sizeof server_address, "%s", dotted);
    game_port = wire_get_u16(scratch + WIRE_MSI_PORT);
    port_out = static_cast<int16_t>(game_port);
    host_slot = wire_get_u16(scratch + WIRE_MSI_SLOT);
    return true;
  }
  send_query(directed);
  return false;
}

bool NetState::poll_broadcast_search(char *address_out, int capacity, int16_t &port_out) {
  return poll_search(address_out, capacity, port_out, false);
}

bool NetState::poll_directed_search(char *address_out, int capacity, int16_t &port_out) {
  return poll_search(address_out, capacity, port_out, true);
}

void NetState::stop_search() {
  discovery_sender()->close();
  discovery_receiver()->close();
}

void NetState::send_search_reply(const char *address_text) {
  NetEndpoint *sender = discovery_sender();
  uint32_t host = wire_address_from_text(server_address);
  if (local_slot_valid() && local_slot == host_slot) {
    // This copy is the host and names itself: with several networks only
    // the address the query came in on (or else the one this machine
    // reaches the asker from) is sure to be reachable for the asker.
    uint32_t mine = query_arrived_on;
    if (mine == 0) mine = NetEndpoint::route_address_toward(wire_address_from_text(address_text));
    if (mine != 0) host = mine;
  }
  int n = wire_build_msi(scratch, host, game_port, host_slot);
  sender->set_destination(address_text, broadcast_port);
  sender->queue_send_open(scratch, n);
  sender->flush_to();
}
