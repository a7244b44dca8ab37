// The element types the study measures every method on, listed once in
// ElementTypes, each with its name in benchmark names and in the tools:
// double, the benchmark program's; float; two integers; a record of a double
// key and a payload, ordered by the key alone; and strings.
#pragma once

#include <cstdint>
#include <string>

namespace study {

// A key with a payload, 16 bytes. Records are ordered by key alone, as a
// double is (a NaN compares false); the study sets each payload to the
// record's place in the input, so that a test sees where every equal key went.
struct Record {
  double key;
  std::uint64_t payload;
};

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

}  // namespace study
