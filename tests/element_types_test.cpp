// Every engineered routine of heap/ on every element type the study
// measures (study/element_types.h), on every path this CPU runs, held to its
// plain form of heap/plain.h: the same array and the same pops element for
// element (bits of floating keys, records' payloads, strings' text), and the
// same comparisons and exchanges; on inputs with ties, all equal, NaNs and
// signed zeros for the floating keys, and sizes from 0 up.
#include "study/element_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/config.h"
#include "heap/cpu.h"
#include "heap/plain.h"
#include "heap/sift.h"
#include "tests/drain_forms.h"

namespace {

using study::Record;

template <class List>
struct AsTestTypes;
template <class... Types>
struct AsTestTypes<study::TypeList<Types...>> {
  using type = testing::Types<Types...>;
};

struct TypeName {
  template <class T>
  static std::string GetName(int) {
    return study::kTypeName<T>;
  }
};

// Whether T's key is floating, and so can be a NaN or a zero of either sign.
template <class T>
constexpr bool kFloatingKey = std::is_floating_point<T>::value || std::is_same<T, Record>::value;

// The element of T for a key, which is a whole number from 0 up unless T's key
// is floating; a record's payload is its slot in the input.
template <class T>
T element(double key, std::size_t slot) {
  if constexpr (std::is_same<T, Record>::value) {
    return Record{key, slot};
  } else if constexpr (std::is_same<T, std::string>::value) {
    // Lengths of 8 to 31 before the number, so that many pairs share a
    // prefix; equal keys give equal strings.
    const auto whole = static_cast<std::uint64_t>(key);
    return std::string(8 + whole % 24, 'k') + std::to_string(whole);
  } else {
    return static_cast<T>(key);
  }
}

// What "the same" means for an element: the same bits of an arithmetic value,
// of a record's key and payload, the same text of a string.
template <class T>
auto exact(const T& value) {
  if constexpr (std::is_arithmetic<T>::value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
  } else if constexpr (std::is_same<T, Record>::value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value.key, sizeof value.key);
    return std::make_pair(bits, value.payload);
  } else {
    return value;
  }
}

template <class T>
auto exact(const std::vector<T>& values, std::size_t count) {
  std::vector<decltype(exact(values[0]))> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(exact(values[i]));
  return out;
}

// A tally that counts, as sift::Counts, and keeps what a drain pops.
template <class T>
struct Seen : sift::Counts {
  std::vector<T> pops;
  void popped(T top) { pops.push_back(std::move(top)); }
};

struct Keys {
  const char* name;
  bool floatingOnly;  // NaNs or signed zeros: only for floating keys
  std::function<std::vector<double>(std::size_t n)> make;
};

std::vector<Keys> allKeys() {
  const auto drawn = [](int most) {
    return [most](std::size_t n) {
      std::mt19937 rng(static_cast<std::uint32_t>(n) * 31 + static_cast<std::uint32_t>(most));
      std::uniform_int_distribution<int> pick(0, most);
      std::vector<double> keys(n);
      for (double& key : keys) key = pick(rng);
      return keys;
    };
  };
  return {
      {"ties", false, drawn(3)},
      {"random", false, drawn(1 << 20)},
      {"equal", false, [](std::size_t n) { return std::vector<double>(n, 5.0); }},
      {"ascending", false,
       [](std::size_t n) {
         std::vector<double> keys(n);
         for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<double>(i / 2);
         return keys;
       }},
      {"descending", false,
       [](std::size_t n) {
         std::vector<double> keys(n);
         for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<double>(n - i);
         return keys;
       }},
      {"zeros_and_nans", true,
       [](std::size_t n) {
         std::mt19937 rng(static_cast<std::uint32_t>(n));
         const double kinds[] = {0.0, -0.0, std::nan(""), -std::nan(""), 1.0, -1.0, 2.0};
         std::uniform_int_distribution<int> pick(0, 6);
         std::vector<double> keys(n);
         for (double& key : keys) key = kinds[pick(rng)];
         return keys;
       }},
  };
}

// Every size up to 40, a few around the builds' and the drain's rounds, and a
// few thousand.
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> all;
  for (std::size_t n = 0; n <= 40; ++n) all.push_back(n);
  for (std::size_t n : {63, 64, 100, 127, 255, 300, 1000, 4097}) all.push_back(n);
  return all;
}

template <class T>
class ElementTypes : public testing::Test {
 protected:
  // Each input of keys that T can hold, at each size, as elements of T.
  template <class Check>
  static void forEachInput(Check check, const std::vector<std::size_t>& at = sizes()) {
    for (const Keys& keys : allKeys()) {
      if (keys.floatingOnly && !kFloatingKey<T>) continue;
      for (std::size_t n : at) {
        const std::vector<double> drawn = keys.make(n);
        std::vector<T> input;
        for (std::size_t i = 0; i < n; ++i) input.push_back(element<T>(drawn[i], i));
        check(input, std::string(keys.name) + ", n = " + std::to_string(n));
      }
    }
  }
  // run(Path{}) for each path that this CPU runs.
  template <class Run>
  static void onEveryPath(Run run) {
    for (sift::PathId path : sift::compiledPaths())
      if (sift::runsHere(path)) sift::onPath(path, run);
  }
};

TYPED_TEST_SUITE(ElementTypes, typename AsTestTypes<study::ElementTypes>::type, TypeName);

// A routine over data[0..n) with a tally, and its plain form.
template <class T>
struct Pairing {
  const char* name;
  std::function<void(T*, std::int32_t, Seen<T>&)> engineered;
  std::function<void(T*, std::size_t, Seen<T>&)> plainForm;
};

template <class T, class Path>
std::vector<Pairing<T>> builds() {
  return {
      {"bottom_up", [](T* d, std::int32_t n, Seen<T>& s) { sift::buildBottomUp<Path>(d, n, s); },
       [](T* d, std::size_t n, Seen<T>& s) { plain::buildBottomUp(d, n, s); }},
      {"top_down", [](T* d, std::int32_t n, Seen<T>& s) { sift::buildTopDown<Path>(d, n, s); },
       [](T* d, std::size_t n, Seen<T>& s) { plain::buildTopDown(d, n, s); }},
      {"leaf_search",
       [](T* d, std::int32_t n, Seen<T>& s) { sift::buildLeafSearch<Path>(d, n, s); },
       [](T* d, std::size_t n, Seen<T>& s) { plain::buildLeafSearch(d, n, s); }},
      {"mcdiarmid_reed",
       [](T* d, std::int32_t n, Seen<T>& s) { sift::buildMcDiarmidReed<Path>(d, n, s); },
       [](T* d, std::size_t n, Seen<T>& s) { plain::buildMcDiarmidReed(d, n, s); }},
  };
}

// The plain pop that the drain and each pop of T are held to: the leaf
// search's where T's drains sink by one (sift::kPopsByLeafSearch).
template <class T>
T plainPop(T* a, std::size_t& size, Seen<T>& s) {
  if constexpr (sift::kPopsByLeafSearch<T>) {
    return plain::popLeafSearch(a, size, s);
  } else {
    return plain::pop(a, size, s);
  }
}

template <class T, class Path>
std::vector<Pairing<T>> drains() {
  const auto plainDrain = [](T* d, std::size_t n, Seen<T>& s) {
    for (std::size_t size = n; size > 0;) s.popped(plainPop(d, size, s));
  };
  std::vector<Pairing<T>> all = {
      {"drain",
       [](T* d, std::int32_t n, Seen<T>& s) {
         sift::drain(d, n, s, [&s](T top) { s.popped(std::move(top)); });
       },
       plainDrain},
      {"pop_each",
       [](T* d, std::int32_t n, Seen<T>& s) {
         for (std::int32_t size = n; size > 0;) s.popped(sift::pop(d, size, s));
       },
       plainDrain},
      {"drain_leaf_search",
       [](T* d, std::int32_t n, Seen<T>& s) {
         sift::drainLeafSearch<Path>(d, n, s, [&s](T top) { s.popped(std::move(top)); });
       },
       [](T* d, std::size_t n, Seen<T>& s) {
         for (std::size_t size = n; size > 0;) s.popped(plain::popLeafSearch(d, size, s));
       }},
  };
  for (const sift::Descent form : sift::kDescents) {
    all.push_back({tests::nameOf(form),
                   [form](T* d, std::int32_t n, Seen<T>& s) {
                     for (std::int32_t size = n; size > 0;)
                       s.popped(tests::popAs(form, d, size, s));
                   },
                   plainDrain});
  }
  return all;
}

// What a routine leaves, pops and counts must be what its plain form does.
template <class T>
void expectSame(const Pairing<T>& pairing, const std::vector<T>& input, bool drains,
                const std::string& where) {
  std::vector<T> engineered = input, plainArray = input;
  Seen<T> seen, expected;
  pairing.engineered(engineered.data(), static_cast<std::int32_t>(input.size()), seen);
  pairing.plainForm(plainArray.data(), input.size(), expected);
  const std::string what = std::string(pairing.name) + ", " + where;
  // Where T owns memory, a pop that hands its top out leaves moved-from
  // elements behind (the drains' own arrays are checked below).
  if (!drains || std::is_trivially_copyable<T>::value) {
    ASSERT_EQ(exact(engineered, input.size()), exact(plainArray, input.size())) << what;
  }
  ASSERT_EQ(exact(seen.pops, seen.pops.size()), exact(expected.pops, expected.pops.size())) << what;
  ASSERT_EQ(seen.comparisons, expected.comparisons) << what;
  ASSERT_EQ(seen.exchanges, expected.exchanges) << what;
}

TYPED_TEST(ElementTypes, EveryBuildDoesWhatItsPlainFormDoes) {
  using T = TypeParam;
  this->onEveryPath([](auto on) {
    using Path = decltype(on);
    ElementTypes<T>::forEachInput([](const std::vector<T>& input, const std::string& where) {
      for (const Pairing<T>& build : builds<T, Path>())
        expectSame(build, input, false, std::string(Path::kName) + ", " + where);
    });
  });
}

TYPED_TEST(ElementTypes, EveryDrainDoesWhatItsPlainFormDoes) {
  using T = TypeParam;
  this->onEveryPath([](auto on) {
    using Path = decltype(on);
    ElementTypes<T>::forEachInput([](std::vector<T> input, const std::string& where) {
      Seen<T> ignored;
      plain::buildBottomUp(input.data(), input.size(), ignored);
      for (const Pairing<T>& drain : drains<T, Path>())
        expectSame(drain, input, true, std::string(Path::kName) + ", " + where);
    });
  });
}

// Beyond the caches the bottom-up build takes its subtrees one by one, or,
// on data mostly in order, checks its fours first, and the drain asks
// further ahead: one size past both, on every path for the builds and on
// the chosen one for the drain.
TYPED_TEST(ElementTypes, LargeArraysTakeTheCacheOrderAndTheDeepDrainAsThePlainFormsDo) {
  using T = TypeParam;
  const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(
      sift::kCacheOrderAbove + 6, sift::kDeepPrefetchSize + sift::kSampledPops + 3));
  this->onEveryPath([n](auto on) {
    using Path = decltype(on);
    ElementTypes<T>::forEachInput(
        [](const std::vector<T>& input, const std::string& where) {
          for (const Pairing<T>& build : builds<T, Path>())
            expectSame(build, input, false, std::string(Path::kName) + ", " + where);
        },
        {n});
  });
  ElementTypes<T>::forEachInput(
      [](std::vector<T> input, const std::string& where) {
        Seen<T> ignored;
        plain::buildBottomUp(input.data(), input.size(), ignored);
        expectSame(drains<T, sift::BaselinePath>().front(), input, true, where);
      },
      {n});
}

// One pop at a time leaves the rest of the heap, slot for slot, where the
// plain pop does, for each form of the sift.
TYPED_TEST(ElementTypes, EachPopLeavesTheHeapWhereThePlainPopDoes) {
  using T = TypeParam;
  ElementTypes<T>::forEachInput([](std::vector<T> input, const std::string& where) {
    if (input.size() > 300) return;
    Seen<T> ignored;
    plain::buildBottomUp(input.data(), input.size(), ignored);
    for (const sift::Descent form : sift::kDescents) {
      std::vector<T> heap = input, plainHeap = input;
      auto size = static_cast<std::int32_t>(input.size());
      std::size_t plainSize = input.size();
      while (size > 0) {
        const T top = tests::popAs(form, heap.data(), size, ignored);
        const T expected = plainPop(plainHeap.data(), plainSize, ignored);
        const std::string what =
            std::string(tests::nameOf(form)) + ", " + where + ", size " + std::to_string(size);
        ASSERT_EQ(exact(top), exact(expected)) << what;
        ASSERT_EQ(exact(heap, plainSize), exact(plainHeap, plainSize)) << what;
      }
    }
  });
}

// Elements that take no selects are popped by the drains into the slots they
// free, as std::pop_heap does, so that none is destroyed: the array ends
// holding the pops, ascending. (One pop at a time hands its top out.)
TYPED_TEST(ElementTypes, DrainsWithoutSelectsLeaveThePopsInTheArray) {
  using T = TypeParam;
  if constexpr (sift::kSelects<T, sift::Job::kDrain>) {
    GTEST_SKIP() << study::kTypeName<T> << " takes selects in the drains";
  } else {
    ElementTypes<T>::forEachInput([](std::vector<T> input, const std::string& where) {
      if (input.size() > 300) return;
      Seen<T> ignored;
      plain::buildBottomUp(input.data(), input.size(), ignored);
      for (const Pairing<T>& drain : drains<T, sift::BaselinePath>()) {
        const std::string name = drain.name;
        if (name != "drain" && name != "drain_leaf_search") continue;
        std::vector<T> heap = input;
        Seen<T> seen;
        drain.engineered(heap.data(), static_cast<std::int32_t>(heap.size()), seen);
        ASSERT_EQ(heap, std::vector<T>(seen.pops.rbegin(), seen.pops.rend()))
            << name << ", " << where;
      }
    });
  }
}

// Whether T takes the vector kernels of heap/four_wide.h on Path.
template <class T, class Path>
constexpr bool takesWideKernels() {
#ifdef HEAPBENCH_HAVE_AVX2
  return Path::kLanes >= 4 && sift::kHasWide<T>;
#else
  return false;
#endif
}

// The branch-free forms take the very steps of double's portable path, so
// on keys without NaNs they make the same moves too, but where T takes the
// vector kernels, which skip the writes of a vector of nodes that all stay;
// moves are the one count the plain forms do not pin. Each job where T
// takes the branch-free form.
TYPED_TEST(ElementTypes, BranchFreeFormsMoveAsDoublesOnThePortablePath) {
  using T = TypeParam;
  constexpr bool freeBuilds = sift::kFormOf<T, sift::Job::kBuild> == sift::Form::kBranchFree;
  constexpr bool freeDrains = sift::kFormOf<T, sift::Job::kDrain> == sift::Form::kBranchFree;
  if constexpr (!freeBuilds && !freeDrains) {
    GTEST_SKIP() << study::kTypeName<T> << " does not take the branch-free form";
  } else {
    const auto movesOf = [](const auto& pairings, auto input) {
      std::vector<std::uint64_t> moves;
      for (const auto& pairing : pairings) {
        auto copy = input;
        Seen<typename decltype(input)::value_type> seen;
        pairing.engineered(copy.data(), static_cast<std::int32_t>(copy.size()), seen);
        moves.push_back(seen.moves);
      }
      return moves;
    };
    ElementTypes<T>::forEachInput([&](std::vector<T> input, const std::string& where) {
      std::vector<double> keys;
      for (const T& value : input) {
        if constexpr (std::is_same<T, Record>::value) {
          keys.push_back(value.key);
        } else {
          keys.push_back(static_cast<double>(value));
        }
      }
      for (const double key : keys)
        if (std::isnan(key)) return;
      if constexpr (freeBuilds) {
        const auto doubles = movesOf(builds<double, sift::Portable>(), keys);
        this->onEveryPath([&](auto on) {
          using Path = decltype(on);
          if (takesWideKernels<T, Path>()) return;
          ASSERT_EQ(movesOf(builds<T, Path>(), input), doubles) << Path::kName << ", " << where;
        });
      }
      if (!freeDrains) return;
      Seen<double> ignored;
      plain::buildBottomUp(keys.data(), keys.size(), ignored);
      Seen<T> alsoIgnored;
      plain::buildBottomUp(input.data(), input.size(), alsoIgnored);
      ASSERT_EQ(movesOf(drains<T, sift::Portable>(), input),
                movesOf(drains<double, sift::Portable>(), keys))
          << where;
    });
  }
}

// The drains' comparison of strings, a word at a time, orders them as
// their own < does: on lengths about a word's and two words', strings that
// differ at a word's first, last or middle byte or none, by bytes below and
// above the rest, those past 0x7f included, and on the embedded zero.
TEST(StringOrder, LessOfOrdersAsTheStringsOwnLess) {
  std::vector<std::string> strings;
  for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 25}) {
    const std::string same(length, 'k');
    strings.push_back(same);
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{15},
                                 std::size_t{16}, length - 1}) {
      if (at >= length) continue;
      for (const char byte : {'\0', 'j', 'l', '\x80', '\xff'}) {
        std::string changed = same;
        changed[at] = byte;
        strings.push_back(changed);
      }
    }
  }
  for (const std::string& a : strings)
    for (const std::string& b : strings)
      ASSERT_EQ(sift::lessOf(a, b), a < b)
          << testing::PrintToString(a) << " < " << testing::PrintToString(b);
}

}  // namespace
