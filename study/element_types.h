// The element types the study measures every method on, listed once in
// ElementTypes, each with its name in benchmark names and in the tools:
// double, the benchmark program's; float; two integers; a record of a double
// key and a payload, ordered by the key alone; and strings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace study {

// A key with a payload, 16 bytes. Records are ordered by key alone, as a
// double is (a NaN compares false); the study sets each payload to the
// record's place in the input, so that a test sees where every equal key went.
struct Record {
  double key;
  std::uint64_t payload;
};

static_assert(sizeof(Record) == 16, "a record is its key and its payload, no more");

inline bool operator<(const Record& a, const Record& b) { return a.key < b.key; }

template <class... Types>
struct TypeList {};

// Every element type, double first: a benchmark name without a type is of
// double.
using ElementTypes = TypeList<double, float, std::int32_t, std::uint64_t, Record, std::string>;

// The type's name in benchmark names and in the study's output context.
template <class T>
inline constexpr const char* kTypeName = nullptr;
template <>
inline constexpr const char* kTypeName<double> = "double";
template <>
inline constexpr const char* kTypeName<float> = "float";
template <>
inline constexpr const char* kTypeName<std::int32_t> = "int32";
template <>
inline constexpr const char* kTypeName<std::uint64_t> = "uint64";
template <>
inline constexpr const char* kTypeName<Record> = "record";
template <>
inline constexpr const char* kTypeName<std::string> = "string";

// What a benchmark's name starts with on the type named type (its
// kTypeName): nothing on double, so that the names of doubles stay as they
// have always been, and "<type>/" on the others.
inline std::string namePrefix(const char* type) {
  return std::string(type) == kTypeName<double> ? std::string() : std::string(type) + "/";
}

// A type as a value, for the calls that take each type in turn.
template <class T>
struct TypeTag {
  using type = T;
};

template <class F, class... Types>
void forEach(TypeList<Types...>, F&& f) {
  (f(TypeTag<Types>{}), ...);
}

// Calls f(TypeTag<T>{}) for every T of ElementTypes, in their order.
template <class F>
void forEachType(F&& f) {
  forEach(ElementTypes{}, std::forward<F>(f));
}

// The names of ElementTypes, comma-separated, in their order: the study's
// output context "types".
inline std::string typesContext() {
  std::string names;
  forEachType([&names](auto tag) {
    names += (names.empty() ? "" : ",") + std::string(kTypeName<typename decltype(tag)::type>);
  });
  return names;
}

}  // namespace study
