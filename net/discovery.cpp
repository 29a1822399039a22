// SPDX-License-Identifier: GPL-2.0-or-later
// Finding a running game on the LAN and answering those who look for one.
#include <cstdio>
#include <cstring>

#include "net/net_state.h"

namespace {

// Datagrams read in one pass of a search.
constexpr int REPLIES_PER_PASS = 64;

// Linux sends the limited broadcast out of one interface only, so the query
// also goes to the broadcast address of every interface that is up.
void broadcast_on_interfaces(NetEndpoint *sender, const uint8_t *query, int length, uint16_t port) {
  NetInterface list[NET_INTERFACES];
  const int count = net_local_interfaces(list, NET_INTERFACES);
  for (int i = 0; i < count; ++i) {
    // An interface without a broadcast address, such as a point-to-point link, has nowhere to send
    // the query, and loopback would reach only this machine.
    if (!list[i].up || list[i].broadcast == 0 || list[i].loopback) continue;
    sender->send_datagram_to(query, length, list[i].broadcast, port);
  }
}

}  // namespace

// Fills out with up to max distinct addresses and returns how many were written. Interfaces that
// are down, loopback ones and zero addresses are left out, so a listing of A, A, 0, B gives A, B
// and the result 2.
int NetState::interface_addresses(uint32_t *out, int max) {
  NetInterface list[NET_INTERFACES];
  const int listed = net_local_interfaces(list, NET_INTERFACES);
  int count = 0;
  for (int i = 0; i < listed && count < max; ++i) {
    if (!list[i].up || list[i].loopback) continue;
    uint32_t a = list[i].address;
    bool seen = false;
    for (int k = 0; k < count; ++k) seen = seen || out[k] == a;
    if (!seen && a != 0) out[count++] = a;
  }
  return count;
}

// Takes the address in host byte order: the shift looks at its first octet, and the whole 127
// block counts as this machine. The rest is compared with the list start_broadcast_search filled,
// so an interface that comes up later is not known here.
bool NetState::is_own_address(uint32_t address) const {
  if ((address >> 24) == 127) return true;
  for (int i = 0; i < own_address_count; ++i)
    if (own_addresses[i] == address) return true;
  return false;
}

// Returns a value in 0..n-1, or 0 when n is 0; the state advances either way. random_state must
// start non-zero, since shifts and xors of zero give zero for ever.
uint32_t NetState::random_below(uint32_t n) {
  // xorshift32: enough to keep copies started together out of step.
  random_state ^= random_state << 13;
  random_state ^= random_state >> 17;
  random_state ^= random_state << 5;
  return n ? random_state % n : 0;
}

int resolve_peers(const char *list, uint32_t out[ROOM_PEERS]) {
  int count = 0;
  if (!list) return 0;
  const char *at = list;
  while (*at && count < ROOM_PEERS) {
    const char *end = at;
    while (*end && *end != ',') ++end;
    char name[256];
    int length = static_cast<int>(end - at);
    while (length > 0 && (*at == ' ' || *at == '\t')) ++at, --length;
    while (length > 0 && (at[length - 1] == ' ' || at[length - 1] == '\t')) --length;
    if (length > 0 && length < static_cast<int>(sizeof name)) {
      std::memcpy(name, at, static_cast<size_t>(length));
      name[length] = '\0';
      addrinfo hints = {};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo *found = nullptr;
      if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
        out[count++] = ntohl(reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(found);
      } else {
        std::fprintf(stderr, "armorlink: peers: cannot find the address of \"%s\"; not asked\n", name);
      }
    }
    at = *end ? end + 1 : end;
  }
  return count;
}

void NetState::set_peers(const uint32_t *addresses, int count) {
  peer_count = 0;
  for (int i = 0; i < count && i < ROOM_PEERS; ++i) peers[peer_count++] = addresses[i];
}

// Repeats the query for a search already started. A directed one relies on the destination
// start_directed_search set. Overwrites scratch.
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
  // Where broadcasts do not pass (some Wi-Fi, VPNs), the listed peers.
  for (int i = 0; i < peer_count; ++i) sender->send_datagram_to(scratch, n, peers[i], broadcast_port);
}

bool NetState::start_broadcast_search(uint16_t port) {
  broadcast_port = port;
  discovery_receiver()->bind_to(port);
  // Needed before the first poll: this copy's own broadcasts can come back to it, and must not be
  // counted as another searcher.
  own_address_count = interface_addresses(own_addresses, ROOM_PEERS);
  searcher_count = 0;
  asks_when_alone = true;
  NetEndpoint *sender = discovery_sender();
  int n = wire_build_tag(scratch, WIRE_FS);
  int sent = sender->broadcast(scratch, n, port);
  broadcast_on_interfaces(sender, scratch, n, port);
  for (int i = 0; i < peer_count; ++i) sender->send_datagram_to(scratch, n, peers[i], port);
  // Only the limited broadcast decides the result; the interface and peer sends are extras whose
  // failure goes unreported.
  return sent > 0;
}

// With several networks this machine has a different address toward each searcher, so each is
// paired with the one used to reach it, or own_address when no route is found.
bool NetState::search_defers_to_lower() {
  uint32_t own_for[ROOM_SEARCHERS];
  for (int i = 0; i < searcher_count; ++i) {
    own_for[i] = NetEndpoint::route_address_toward(searchers[i].address);
    if (own_for[i] == 0) own_for[i] = wire_address_from_text(own_address);
  }
  return !lowest_searcher(own_for, searchers, searcher_count, watch_clock());
}

bool NetState::start_directed_search(const char *address_text, uint16_t port) {
  broadcast_port = port;
  discovery_receiver()->bind_to(port);
  NetEndpoint *sender = discovery_sender();
  sender->set_destination(address_text, port);
  // A failure left from earlier use is cleared, so that the test at the end speaks of this send
  // alone.
  if (sender->state == EndpointState::Failed) sender->state = EndpointState::Closed;
  int queued = sender->queue_send_open(scratch, wire_build_tag(scratch, WIRE_FS));
  int sent = sender->flush_to();
  return queued > 0 && sent > 0 && sender->state != EndpointState::Failed;
}

bool NetState::poll_search(char *address_out, int capacity, int16_t &port_out, bool directed) {
  NetEndpoint *receiver = discovery_receiver();
  // Every answer of the pass is kept, not just the first: a forged one
  // naming a dead address may come first, and the joiner then tries the
  // others (next_answer puts the host's own answers first).
  answer_count = 0;
  for (int i = 0; i < REPLIES_PER_PASS && receiver->is_readable(); ++i) {
    receiver->receive_from();
    sockaddr_in source = {};
    int n = receiver->pop_received_from(scratch, NET_CHUNK, &source);
    scratch[n] = 0;
    const uint32_t from = ntohl(source.sin_addr.s_addr);
    if (n >= WIRE_FS.length && n < WIRE_MSI.length && wire_begins(scratch, n, WIRE_FS)) {
      // Another copy searching now: the lowest address of those hosts.
      if (!is_own_address(from)) note_searcher(searchers, searcher_count, from, watch_clock());
      continue;
    }
    if (n < WIRE_MSI.length || !wire_begins(scratch, n, WIRE_MSI)) continue;
    note_answer(answers, answer_count, wire_get_address(scratch + WIRE_MSI_ADDRESS),
                wire_get_u16(scratch + WIRE_MSI_PORT), wire_get_u16(scratch + WIRE_MSI_SLOT), from);
  }
  const int best = next_answer(answers, answer_count, nullptr, 0, nullptr, 0);
  if (best < 0) {
    send_query(directed);
    return false;
  }
  take_answer(answers[best]);
  if (capacity >= 0) std::snprintf(address_out, static_cast<size_t>(capacity) + 1, "%s", server_address);
  port_out = static_cast<int16_t>(game_port);
  return true;
}

void NetState::take_answer(const SearchAnswer &answer) {
  char dotted[16];
  wire_address_to_text(answer.host, dotted);
  std::snprintf(server_address, sizeof server_address, "%s", dotted);
  game_port = answer.port;
  host_slot = answer.host_slot;
}

bool NetState::poll_broadcast_search(char *address_out, int capacity, int16_t &port_out) {
  return poll_search(address_out, capacity, port_out, false);
}

bool NetState::poll_directed_search(char *address_out, int capacity, int16_t &port_out) {
  return poll_search(address_out, capacity, port_out, true);
}

// Closes the receiver as well, so pump_receive answers no queries until it is bound again, as
// start_listening does.
void NetState::stop_search() {
  discovery_sender()->close();
  discovery_receiver()->close();
}

// A copy that is not the host passes on the host address it knows. pump_receive sets
// query_arrived_on just before this call and clears it afterwards.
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
  // The answer goes to the discovery port, where the searcher's receiver is bound, not to the port
  // the query was sent from.
  sender->set_destination(address_text, broadcast_port);
  sender->queue_send_open(scratch, n);
  sender->flush_to();
}
