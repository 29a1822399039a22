// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/watch.h"

#include <cstdio>
#include <cstring>

namespace {

// Linux sends the limited broadcast out of one interface only: the
// question also goes to every interface's own broadcast address.
void ask_everywhere(NetEndpoint *e, const uint8_t *data, int length, uint16_t port) {
  e->broadcast(data, length, port);
  NetInterface list[NET_INTERFACES];
  const int count = net_local_interfaces(list, NET_INTERFACES);
  for (int i = 0; i < count; ++i) {
    // A member reached both by the limited broadcast and by its interface's own address may answer
    // twice; poll_offers folds the answers into one entry by sender address.
    if (!list[i].up || list[i].broadcast == 0 || list[i].loopback) continue;
    e->send_datagram_to(data, length, list[i].broadcast, port);
  }
}

}  // namespace

// Picks the member with a free slot that feeds the fewest watchers; ties go to a game's host, then
// to the lowest address. With served counts 2, 1 and 1, where the last is the host, best moves
// from 0 to 1 on the count and then to 2 on the host rule. Returns -1 when the list is empty or no
// member has room.
int pick_watch_server(const WatchOffer *offers, int count) {
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const WatchOffer &o = offers[i];
    if (o.offer.served >= WATCH_SERVE_MAX) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const WatchOffer &b = offers[best];
    const bool o_host = o.from == o.offer.host, b_host = b.from == b.offer.host;
    if (o.offer.served != b.offer.served) {
      if (o.offer.served < b.offer.served) best = i;
    } else if (o_host != b_host) {
      if (o_host) best = i;
    } else if (o.from < b.from) {
      best = i;
    }
  }
  return best;
}

// Load plays no part here beyond the full check: the first offer sent by its own game's host wins,
// else the lowest address. Among members that are not hosts the result does not depend on the
// order in which answers came in, so watchers holding the same offers settle on the same member
// and share one line.
int pick_line_keeper(const WatchOffer *offers, int count) {
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const WatchOffer &o = offers[i];
    if (o.offer.served >= WATCH_SERVE_MAX) continue;
    if (o.from == o.offer.host) return i;
    if (best < 0 || o.from < offers[best].from) best = i;
  }
  return best;
}

// Returns the first offer whose game has all its WIRE_SLOTS places taken, or -1 when none is full.
int full_game_offer(const WatchOffer *offers, int count) {
  for (int i = 0; i < count; ++i)
    if (offers[i].offer.players >= WIRE_SLOTS) return i;
  return -1;
}

// The last two digits are tested before the last one, because 11, 12 and 13 take "th" whatever
// they end in: 21 gives "21st", but 11 and 112 give "11th" and "112th". snprintf cuts the text to
// size bytes, its terminator included.
void place_text(int place, char *out, int size) {
  const int tens = place % 100;
  const int last = place % 10;
  const char *suffix = (tens >= 11 && tens <= 13) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  std::snprintf(out, size_t(size), "%d%s", place, suffix);
}

FeedReader::FeedReader()
    : view{},
      time(0),
      watching(0),
      frames(0),
      place(0),
      challenged(false),
      challenge_due(false),
      challenge{},
      held_{},
      held_length_(0),
      frames_at_reset_(0) {}

// Must run before the reader is used on a new connection. A member's first frame to a watcher is a
// difference from an all-zero view, so view has to be zero again. frames keeps counting across
// resets; frames_at_reset_ marks where this feed began, which is how take knows whether a frame
// has come yet.
void FeedReader::reset() {
  std::memset(view, 0, sizeof view);
  time = 0;
  watching = 0;
  place = 0;
  challenged = false;
  challenge_due = false;
  held_length_ = 0;
  frames_at_reset_ = frames;
}

namespace {
// Letters enough to tell a feed frame from a place in the line and from
// a private game's challenge.
constexpr int FEED_TAG_BYTES = 7;
// needed judges the tag as soon as FEED_TAG_BYTES are held. With fewer bytes than the longest tag,
// a valid message would not be recognised and the feed would be given up.
static_assert(FEED_TAG_BYTES >= WIRE_XFEED.tag_length && FEED_TAG_BYTES >= WIRE_XWPL.tag_length &&
                  FEED_TAG_BYTES >= WIRE_XPASS.tag_length,
              "a tag needs more letters");
}  // namespace

// Total bytes the message at the start of held_ must have, as far as the bytes held so far can
// tell; -1 when it is none of the three known kinds. For a feed frame the answer grows in steps:
// first the tag, then the header, then the header plus the length read from it, such as header +
// 100 for 100 bytes of changes.
int FeedReader::needed() const {
  if (held_length_ < FEED_TAG_BYTES) return FEED_TAG_BYTES;
  if (wire_begins(held_, held_length_, WIRE_XWPL)) return WIRE_XWPL.length;
  if (wire_begins(held_, held_length_, WIRE_XPASS)) return WIRE_XPASS.length;
  if (!wire_begins(held_, held_length_, WIRE_XFEED)) return -1;
  if (held_length_ < WIRE_XFEED.length) return WIRE_XFEED.length;
  uint16_t length = 0;
  uint32_t at_time = 0;
  uint8_t count = 0;
  if (!wire_read_xfeed(held_, length, at_time, count)) return -1;
  return WIRE_XFEED.length + length;
}

// Accepts the stream in pieces of any size, since TCP keeps no message borders: one call may
// finish several messages or none, and a partial one stays in held_ for the next call. Returns how
// many feed frames were completed, or -1 on an unknown or unreadable message. After -1 the place
// in the stream is lost, so the caller has to drop the connection.
int FeedReader::take(const uint8_t *data, int n) {
  int completed = 0;
  for (;;) {
    // The tag first, then the header, then as many bytes as it says: a
    // message is whole when it holds what it needs by its own bytes.
    const int need = needed();
    if (need < 0) return -1;
    // Tested before n, so a message finished by the last byte of data is handled in this call.
    // needed is asked again after each copy, so reaching the tag or header size alone does not end
    // a feed frame, while a frame with no changes is complete at its header.
    if (held_length_ == need) {
      held_length_ = 0;
      if (wire_begins(held_, need, WIRE_XWPL)) {
        if (!wire_read_xwpl(held_, place)) return -1;
        continue;
      }
      // A challenge comes once, before the feed's first frame: a member
      // that asks again mid-feed is no member of this build.
      if (wire_begins(held_, need, WIRE_XPASS)) {
        if (challenged || frames != frames_at_reset_ || !wire_read_xpass(held_, challenge)) return -1;
        challenged = true;
        challenge_due = true;
        continue;
      }
      uint16_t length = 0;
      uint32_t at_time = 0;
      uint8_t count = 0;
      wire_read_xfeed(held_, length, at_time, count);
      if (!replay_apply_diff(view, held_ + WIRE_XFEED.length, length)) return -1;
      time = at_time;
      watching = count;
      ++frames;
      ++completed;
      continue;
    }
    if (n <= 0) break;
    // Never copies past the current need, so the bytes of a following message stay in data until
    // this one is dealt with.
    const int step = need - held_length_ < n ? need - held_length_ : n;
    std::memcpy(held_ + held_length_, data, static_cast<size_t>(step));
    held_length_ += step;
    data += step;
    n -= step;
  }
  return completed;
}

// out must have room for the header and length bytes of changes. The length written into the
// header is what FeedReader::needed later uses to find the end of the frame.
int build_feed_frame(uint8_t *out, const uint8_t *changes, uint16_t length, uint32_t time, uint8_t watching) {
  const int head = wire_build_xfeed(out, length, time, watching);
  std::memcpy(out + head, changes, length);
  return head + length;
}

WatchServe::WatchServe()
    : system_(new NetSystem()),
      server_(-1),
      port_(0),
      watchers_{},
      last_{},
      frame_(new uint8_t[WIRE_XFEED.length + REPLAY_NET_DIFF_MAX]),
      whole_(new uint8_t[WIRE_XFEED.length + REPLAY_NET_DIFF_MAX]),
      last_fed_(0),
      now_(0) {}

// close still works through system_, so it has to come before the delete, which ends the
// endpoints.
WatchServe::~WatchServe() {
  close();
  delete system_;
  delete[] frame_;
  delete[] whole_;
}

// Closing first releases a port this object may itself be listening on, which the port test would
// otherwise report as taken. The server is added once and reused by later calls. On failure port_
// stays 0, as close left it.
bool WatchServe::open(uint16_t port) {
  close();
  if (net_stream_port_error(port) != 0) return false;
  if (server_ < 0) server_ = system_->add_server(WATCH_SERVE_MAX, port, NET_STREAM);
  NetServer *s = system_->server(server_);
  if (!s->listen(port) || s->listener->bind_error != 0) {
    s->listener->close();
    return false;
  }
  port_ = port;
  std::memset(last_, 0, sizeof last_);
  return true;
}

void WatchServe::close() {
  NetServer *s = system_->server(server_);
  if (s != nullptr) {
    for (int i = 0; i < s->count; ++i) s->connection(i)->close();
    s->listener->close();
  }
  // Clearing the entries along with the connections keeps a later watcher in the same slot from
  // inheriting a greeting, a proof or a place in the line.
  for (Watcher &w : watchers_) w = Watcher{};
  port_ = 0;
}

int WatchServe::served() const {
  int n = 0;
  NetServer *s = system_->server(server_);
  if (s == nullptr) return 0;
  for (int i = 0; i < s->count; ++i)
    if (s->connections[i]->state == EndpointState::Connected && watchers_[i].greeted) ++n;
  return n;
}

int WatchServe::in_line() const {
  int n = 0;
  for (int i = 0; i < WATCH_SERVE_MAX; ++i) n += place_of(i) > 0 ? 1 : 0;
  return n;
}

// The 1-based place of connection i, or 0 when it is not waiting in the line. It counts the others
// that have waited longer, where waiting time is what the watcher brought along plus its time
// here: one that brought 5000 ms and came 2000 ms ago (7000) stands before one that brought
// nothing and came 6000 ms ago. Time is now_, as set by the latest tend, so places hold still
// between two calls.
int WatchServe::place_of(int i) const {
  NetServer *s = system_->server(server_);
  if (s == nullptr || i < 0 || i >= s->count || i >= WATCH_SERVE_MAX) return 0;
  const Watcher &w = watchers_[i];
  if (!w.queued || !w.greeted || s->connections[i]->state != EndpointState::Connected) return 0;
  const uint32_t age = w.waited + (now_ - w.since);
  int place = 1;
  for (int k = 0; k < s->count && k < WATCH_SERVE_MAX; ++k) {
    const Watcher &o = watchers_[k];
    if (k == i || !o.queued || !o.greeted || s->connections[k]->state != EndpointState::Connected) continue;
    const uint32_t other = o.waited + (now_ - o.since);
    // Of two that came at once, the earlier connection.
    if (other > age || (other == age && k < i)) ++place;
  }
  return place;
}

// Moves one watcher through its greeting with the n bytes of one chunk. The hello alone is enough
// in an open game; with a password set, the watcher is greeted after a matching proof. at counts
// the bytes used so far, so a wish for a slot that follows in the same chunk is still found.
// Returns false only for a wrong proof, upon which tend closes the connection.
bool WatchServe::read_greeting(Watcher &w, NetEndpoint *e, const uint8_t *in, int n) {
  int at = 0;
  if (!w.hello && n >= WIRE_XWATCH.length && wire_begins(in, n, WIRE_XWATCH)) {
    w.hello = 1;
    at = WIRE_XWATCH.length;
    if (!password.set) {
      w.greeted = 1;
    } else {
      // The joiner's challenge, on this stream: the watcher answers it
      // from its own password= as a joiner answers the host.
      password_random(w.challenge, sizeof w.challenge);
      uint8_t out[WIRE_XPASS.length];
      send_frame(e, out, wire_build_xpass(out, w.challenge));
      w.challenged = 1;
      w.challenged_at = now_;
    }
  } else if (w.challenged && !w.greeted) {
    // The proof may come in pieces; nothing else is read before it.
    const int want = WIRE_XPROOF.length - w.proof_length;
    // Takes no more than the proof still lacks, so proof cannot overrun and later bytes are left
    // for the check of the line request below.
    at = n < want ? n : want;
    std::memcpy(w.proof + w.proof_length, in, static_cast<size_t>(at));
    w.proof_length = static_cast<uint8_t>(w.proof_length + at);
    if (w.proof_length < WIRE_XPROOF.length) return true;
    uint8_t answer[WIRE_PASS_ANSWER_BYTES], expect[PASSWORD_ANSWER_BYTES];
    // The order matters: answer is filled by reading the proof and expect by the password, and
    // both must succeed before the two are compared.
    if (!wire_begins(w.proof, WIRE_XPROOF.length, WIRE_XPROOF) || !wire_read_xproof(w.proof, answer) ||
        !password.answer(w.challenge, expect) || !password_answers_match(answer, expect)) {
      door.refuse("a watcher with a wrong password", e->peer_address(), now_);
      return false;
    }
    w.greeted = 1;
  }
  uint32_t waited = 0;
  if (w.hello && !w.queued && n - at >= WIRE_XWQ.length && wire_begins(in + at, n - at, WIRE_XWQ) &&
      wire_read_xwq(in + at, waited)) {
    w.queued = 1;
    w.waited = waited;
  }
  return true;
}

void WatchServe::tell_places(uint32_t now) {
  NetServer *s = system_->server(server_);
  for (int i = 0; i < s->count && i < WATCH_SERVE_MAX; ++i) {
    Watcher &w = watchers_[i];
    const int place = place_of(i);
    if (place == 0) continue;
    // A changed place is told at once, an unchanged one again after WATCH_PLACE_EVERY_MS. A new
    // entry has place_told 0, which no real place equals, so its first place goes out without
    // delay.
    if (place == w.place_told && now - w.told_at < WATCH_PLACE_EVERY_MS) continue;
    uint8_t out[WIRE_XWPL.length];
    send_frame(s->connection(i), out, wire_build_xwpl(out, static_cast<uint8_t>(place > 99 ? 99 : place)));
    w.place_told = static_cast<uint8_t>(place);
    w.told_at = now;
  }
}

// One step of serving: accepts, reads greetings, drops watchers that failed, stayed silent or fell
// behind, then tells places. Returns true when the next feed is due; the caller then passes the
// view to feed.
bool WatchServe::tend(uint32_t now) {
  if (!serving()) return false;
  // Set before anything is read, because read_greeting stamps challenges with it and place_of
  // measures waiting time against it.
  now_ = now;
  NetServer *s = system_->server(server_);
  s->poll();
  for (int i = 0; i < s->count; ++i) {
    NetEndpoint *e = s->connection(i);
    Watcher &w = watchers_[i];
    if (e->state == EndpointState::Accepted) {
      e->mark_connected();
      e->handle.set_no_delay();
      e->watch_stalls();
      // The slot may have served someone else before; without a fresh entry the newcomer would
      // count as greeted and fed, and would get differences to a view it never had.
      w = Watcher{};
      w.since = now;
    }
    if (e->state == EndpointState::Failed) {
      e->close();
      w = Watcher{};
      continue;
    }
    if (e->state != EndpointState::Connected) continue;
    uint8_t in[NET_CHUNK];
    bool refused = false;
    while (e->receive_count > 0 && !refused) refused = !read_greeting(w, e, in, e->pop_received(in, NET_CHUNK));
    // The time limit starts at the connection and starts over when a challenge is sent, so a
    // watcher has WATCH_GREETING_MS for the hello and as long again for the proof. Once greeted, a
    // watcher may stay silent for good.
    const bool silent = !w.greeted && now - (w.challenged ? w.challenged_at : w.since) >= WATCH_GREETING_MS;
    if (silent && w.challenged && e->state == EndpointState::Connected)
      door.refuse("a watcher that did not answer the game's password", e->peer_address(), now);
    if (refused || silent || e->state == EndpointState::Failed) {
      e->close();
      w = Watcher{};
    } else if (e->backlog_length() > WATCH_BACKLOG_MAX) {
      e->close();
      w = Watcher{};
      ++dropped;
    }
  }
  tell_places(now);
  return now - last_fed_ >= WATCH_FEED_MS;
}

// The endpoint queues buffers of at most NET_CHUNK bytes, so 5000 bytes go out as 2048, 2048 and
// 904. Flushing after each piece keeps a long frame from filling the queue's NET_QUEUE buffers.
void WatchServe::send_frame(NetEndpoint *e, const uint8_t *frame, int length) {
  for (int at = 0; at < length; at += NET_CHUNK) {
    const int piece = length - at < NET_CHUNK ? length - at : NET_CHUNK;
    e->queue_send(frame + at, piece);
    e->flush();
  }
}

// Sends the current view to the greeted watchers. Those already fed hold last_ and get the
// difference from it; a new one gets the difference from an all-zero view, which matches a reader
// that was just reset.
void WatchServe::feed(const uint8_t *view, uint32_t time, uint8_t watching, uint32_t now) {
  last_fed_ = now;
  NetServer *s = system_->server(server_);
  if (s == nullptr) return;
  uint8_t *changes = new uint8_t[REPLAY_NET_DIFF_MAX];
  const uint32_t n = replay_diff_views(last_, view, changes);
  const int frame_length = build_feed_frame(frame_, changes, static_cast<uint16_t>(n), time, watching);
  int whole_length = -1;
  for (int i = 0; i < s->count; ++i) {
    NetEndpoint *e = s->connection(i);
    Watcher &w = watchers_[i];
    if (e->state != EndpointState::Connected || !w.greeted) continue;
    if (!w.fed) {
      // Built at most once per call, when the first new watcher turns up, and shared by the
      // others. changes can be reused because frame_ already has its own copy of the earlier
      // difference.
      if (whole_length < 0) {
        static const uint8_t zero[REPLAY_NET_VIEW_SIZE] = {};
        const uint32_t m = replay_diff_views(zero, view, changes);
        whole_length = build_feed_frame(whole_, changes, static_cast<uint16_t>(m), time, watching);
      }
      send_frame(e, whole_, whole_length);
      w.fed = 1;
    } else {
      send_frame(e, frame_, frame_length);
    }
  }
  delete[] changes;
  // Has to come after the differences are made, and is done even when nobody is connected: last_
  // must equal what fed watchers hold when the next call begins.
  std::memcpy(last_, view, sizeof last_);
}

WatchClient::WatchClient()
    : system_(new NetSystem()), datagram_(-1), stream_(-1), scratch_(new uint8_t[NET_CHUNK + 1]) {
  datagram_ = system_->add_endpoint(NET_DATAGRAM);
  stream_ = system_->add_endpoint(NET_STREAM);
  // Port 0 lets the system pick a free port; ask reads it back and puts it into the question.
  system_->endpoint(datagram_)->bind_to(0);
}

WatchClient::~WatchClient() {
  delete system_;
  delete[] scratch_;
}

// Starts a new search, so earlier offers are dropped and indexes into them no longer hold. The
// given address is asked directly as well, since a broadcast does not reach beyond the local
// network. Nothing is waited for here; answers are collected by poll_offers.
void WatchClient::ask(uint16_t search_port, const char *address) {
  offer_count = 0;
  NetEndpoint *e = system_->endpoint(datagram_);
  uint8_t question[WIRE_XWASK.length];
  const int n = wire_build_xwask(question, e->local_port());
  uint8_t search[WIRE_FS.length];
  const int m = wire_build_tag(search, WIRE_FS);
  if (address != nullptr && address[0] != '\0') {
    const uint32_t to = wire_address_from_text(address);
    e->send_datagram_to(question, n, to, search_port);
    e->send_datagram_to(search, m, to, search_port);
  }
  ask_everywhere(e, question, n, search_port);
  ask_everywhere(e, search, m, search_port);
}

// Takes in at most 64 datagrams a call, so a flood of them cannot hold up the caller. A repeated
// answer from one address updates its entry in place, which keeps indexes steady until the next
// ask; new senders beyond 32 are left out.
int WatchClient::poll_offers() {
  NetEndpoint *e = system_->endpoint(datagram_);
  for (int i = 0; i < 64 && e->is_readable(); ++i) {
    e->receive_from();
    sockaddr_in source;
    const int n = e->pop_received_from(scratch_, NET_CHUNK, &source);
    const uint32_t from = ntohl(source.sin_addr.s_addr);
    // A plain game answer shows that a game is there, though it brings no offer to watch.
    if (n >= WIRE_MSI.length && wire_begins(scratch_, n, WIRE_MSI)) game_heard = true;
    WireWatchOffer offer{};
    if (n < WIRE_XWHO_UNFLAGGED_LENGTH || !wire_begins(scratch_, n, WIRE_XWHO) || !wire_read_xwho(scratch_, n, offer))
      continue;
    game_heard = true;
    bool known = false;
    for (int k = 0; k < offer_count; ++k) {
      if (offers[k].from != from) continue;
      offers[k].offer = offer;
      known = true;
    }
    if (!known && offer_count < 32) offers[offer_count++] = WatchOffer{from, offer};
  }
  return offer_count;
}

// Connects to offer i, ending any earlier feed, and may block for as long as connect_to waits.
// waited_ms is the time already spent in line, which the member adds to the time on this
// connection, so a watcher that changes members keeps its rank.
bool WatchClient::connect(int i, bool queued, uint32_t waited_ms) {
  if (i < 0 || i >= offer_count) return false;
  NetEndpoint *e = system_->endpoint(stream_);
  e->close();
  wire_address_to_text(offers[i].from, serving_text);
  // A copy, because a later ask or poll_offers may overwrite the entry while this feed still runs.
  serving = offers[i];
  if (!e->connect_to(serving_text, offers[i].offer.watch_port)) return false;
  e->handle.set_no_delay();
  // The greeting and the wish for a slot in one piece: the member reads
  // them from one chunk.
  uint8_t hello[WIRE_XWATCH.length + WIRE_XWQ.length];
  int n = wire_build_tag(hello, WIRE_XWATCH);
  if (queued) n += wire_build_xwq(hello + n, waited_ms);
  e->queue_send(hello, n);
  e->flush();
  refusal = WatchRefusal::None;
  answered_ = false;
  fed_ = false;
  return e->state == EndpointState::Connected;
}

// Returns 1 when at least one frame was applied to the reader, 0 when nothing new came and -1 when
// the feed is over; refusal then tells whether the password was the reason. Even with -1 the
// reader may have taken new frames in this call.
int WatchClient::poll(FeedReader &reader) {
  NetEndpoint *e = system_->endpoint(stream_);
  if (e->state != EndpointState::Connected) return -1;
  int got = 0;
  for (int i = 0; i < 64 && e->state == EndpointState::Connected && e->is_readable(); ++i) {
    e->receive();
    while (e->receive_count > 0) {
      const int n = e->pop_received(scratch_, NET_CHUNK);
      const int frames = reader.take(scratch_, n);
      if (frames < 0) {
        e->close();
        return -1;
      }
      if (frames > 0) got = 1;
      // take only notes the challenge; the answer is sent from here, where the stream and the
      // password are at hand. Clearing the flag first keeps it from being answered twice.
      if (reader.challenge_due) {
        reader.challenge_due = false;
        uint8_t answer[WIRE_PASS_ANSWER_BYTES];
        if (!password.answer(reader.challenge, answer)) {
          refusal = WatchRefusal::NeedsPassword;
          e->close();
          return -1;
        }
        uint8_t proof[WIRE_XPROOF.length];
        e->queue_send(proof, wire_build_xproof(proof, answer));
        e->flush();
        answered_ = true;
      }
    }
  }
  if (got) fed_ = true;
  // A closed feed still hands over what came before its end. The member
  // closes a wrong answer's connection without a word, as a host does.
  if (e->state != EndpointState::Connected) {
    // An end after the answer but before any frame is read as a wrong password; once a frame has
    // come, the answer must have been accepted and the end has another cause.
    if (answered_ && !fed_) refusal = WatchRefusal::WrongPassword;
    e->close();
    return -1;
  }
  return got;
}
