// Arbitrary answers from a host to join: the host listens on loopback in a
// private network, takes the joiner's connection, sends the input and ends
// its stream. The joiner also connects to whatever players the answers
// list; in this network nothing but loopback answers.
//
// Input: byte 0 = the host's slot (low 3 bits), as the search found it;
// the rest is everything the host sends.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "fuzz/net_fuzz_support.h"

namespace {

// The host's side: one connection, the answers, then read until the joiner
// goes so that nothing it sends can block it.
void host_side(int listener, const uint8_t *answers, size_t n) {
  int c = accept(listener, nullptr, nullptr);
  if (c < 0) return;
  send_and_end(c, answers, n);
  uint8_t sink[4096];
  while (recv(c, sink, sizeof sink, 0) > 0) {
  }
  close(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  const uint8_t host = in.byte() & 7;
  const uint8_t *answers;
  const size_t n = in.take(in.left(), &answers);

  // A fresh listener each run, so no connection left from an earlier run
  // can be taken for this one's.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_peer(0);
  socklen_t length = sizeof a;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
    abort();
  const uint16_t port = ntohs(a.sin_port);
  std::thread peer(host_side, listener, answers, n);
  {
    NetState net(8);
    net.host_slot = host;
    const uint16_t before = net.local_slot;
    if (net.join("127.0.0.1", port, "fuzzer")) {
      check_state(net, net.local_slot);
      if (net.local_slot >= net.max_players) __builtin_trap();
      net.pump();
      check_state(net, net.local_slot);
    } else {
      // A refused join may have taken no slot it was not given.
      if (net.local_slot != before && net.local_slot >= net.max_players) __builtin_trap();
    }
  }
  // The joiner is gone; the host side sees its stream end.
  shutdown(listener, SHUT_RDWR);
  peer.join();
  close(listener);
  return 0;
}
