// librarysort.cpp -- the library's search and sort orders, and the step from pack to pack
#include <algorithm>
#include <string>
#include <vector>

#include "kit.h"
#include "songs/songs.h"

namespace {

const char* const kOrderNames[kLibraryOrders] = {
    "フォルダ順 / folder",     "曲名 / title",
    "作曲 / composer",         "BPM / tempo",
    "長さ / length",           "難易度 / stars",
    "ハイスコア / best score", "最近遊んだ / last played",
    "追加日 / date added",     "お気に入り / favourites",
};

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character at `at` and its length in bytes; a byte that opens no character is itself.
char32_t NextCharacter(const std::string& text, std::size_t at, std::size_t* length) {
  const unsigned char b = static_cast<unsigned char>(text[at]);
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (more != 0 && at + more >= text.size()) more = 0;
  char32_t c = more == 0 ? b : b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      *length = 1;
      return b;
    }
    c = (c << 6) | (next & 0x3F);
  }
  *length = static_cast<std::size_t>(more) + 1;
  return c;
}

// Songs without the value (never played, no score) go last in either direction.
template <typename Key>
void SortBy(std::vector<int>* view, Key key, bool descending) {
  std::stable_sort(view->begin(), view->end(), [&key, descending](int a, int b) {
    const auto ka = key(a), kb = key(b);
    return descending ? kb < ka : ka < kb;
  });
}

}  // namespace

const char* LibraryOrderName(int order) {
  return order >= 0 && order < kLibraryOrders ? kOrderNames[order] : "";
}

std::string FoldForSearch(const std::string& utf8) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t length = 1;
    char32_t c = NextCharacter(utf8, at, &length);
    at += length;
    if (c >= U'Ａ' && c <= U'Ｚ') c = c - U'Ａ' + U'a';
    if (c >= U'ａ' && c <= U'ｚ') c = c - U'ａ' + U'a';
    if (c >= U'０' && c <= U'９') c = c - U'０' + U'0';
    if (c == U'　') c = U' ';
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    // Katakana and hiragana are one: a song is found whichever the player types.
    if (c >= U'ァ' && c <= U'ヶ') c = c - U'ァ' + U'ぁ';
    AppendUtf8(&out, c);
  }
  return out;
}

std::string LibrarySearchKey(const LibrarySong& song) {
  return FoldForSearch(kit::ToUtf8(song.title) + "\n" + kit::ToUtf8(song.composer) + "\n" +
                       kit::ToUtf8(song.pack));
}

std::vector<int> LibraryView(const std::vector<LibrarySong>& songs,
                             const std::vector<std::string>& keys, const std::string& search,
                             int order, int level, const std::vector<bool>& favourite) {
  const std::string folded = FoldForSearch(search);
  std::vector<int> view;
  view.reserve(songs.size());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (folded.empty() || (i < keys.size() && keys[i].find(folded) != std::string::npos))
      view.push_back(static_cast<int>(i));
  }
  const int r = level & (kLevelCount - 1);
  auto song = [&songs](int i) -> const LibrarySong& { return songs[static_cast<std::size_t>(i)]; };
  switch (order) {
    case OrderTitle:
      SortBy(
          &view, [&](int i) { return keys[static_cast<std::size_t>(i)]; }, false);
      break;
    case OrderComposer: {
      // Folded once a song, not once a comparison.
      std::vector<std::string> composers(songs.size());
      for (int i : view)
        composers[static_cast<std::size_t>(i)] = FoldForSearch(kit::ToUtf8(song(i).composer));
      SortBy(
          &view, [&](int i) { return composers[static_cast<std::size_t>(i)]; }, false);
      break;
    }
    case OrderTempo:
      SortBy(
          &view, [&](int i) { return song(i).bpm; }, false);
      break;
    case OrderLength:
      SortBy(
          &view, [&](int i) { return song(i).lengthSeconds; }, false);
      break;
    case OrderStars:
      // A level that does not exist (0 stars) goes after every level that does.
      SortBy(
          &view, [&](int i) { return song(i).stars[r] == 0 ? 1 << 30 : song(i).stars[r]; }, false);
      break;
    case OrderBestScore:
      SortBy(
          &view, [&](int i) { return song(i).bestScore[r]; }, true);
      break;
    case OrderLastPlayed:
      SortBy(
          &view, [&](int i) { return song(i).lastPlayed; }, true);
      break;
    case OrderAdded:
      SortBy(
          &view, [&](int i) { return song(i).added; }, true);
      break;
    case OrderFavourites:
      SortBy(
          &view,
          [&](int i) {
            return static_cast<std::size_t>(i) < favourite.size() &&
                   favourite[static_cast<std::size_t>(i)];
          },
          true);
      break;
    default:
      break;
  }
  return view;
}

int NextPackStart(const std::vector<LibrarySong>& songs, const std::vector<int>& view, int at) {
  const int count = static_cast<int>(view.size());
  if (count == 0 || at < 0 || at >= count) return at;
  const std::string& pack = songs[static_cast<std::size_t>(view[at])].pack;
  for (int step = 1; step < count; ++step) {
    const int k = (at + step) % count;
    if (songs[static_cast<std::size_t>(view[k])].pack != pack) return k;
  }
  return at;
}
