/*
 * Looks up benchmark flags, judges their values and composes the text to show for them: the usage,
 * a refused value, a run that selected nothing, or a path that cannot be used. flagValue is the
 * one lookup, arguments first and then the environment, and checkArguments and repetitions both go
 * through it, so they see the same setting. Parsers return an empty optional for text they cannot
 * read whole, and checkArguments turns the first failure into a sentence quoting the setting as
 * given. Nothing here prints or exits; each result goes back to the caller.
 */
#include "study/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

#include "study/element_types.h"
#include "study/grid.h"
#include "study/methods.h"
#include "study/workload.h"

namespace study {
namespace {

// Google Benchmark's --benchmark_min_time when none is given, in seconds.
constexpr double kDefaultMinTime = 0.5;

// The times the study takes, in seconds: finite and at least lowest. Under a
// millisecond the smallest sizes run a handful of iterations, and the first
// of them, on cold caches and with the clock's own costs, weighs on the time
// per element as if it were the method's.
struct TimeFlag {
  // Without the leading dashes: flagValue adds them for the arguments and upper-cases the name for
  // the environment.
  const char* name;
  double lowest;
};
// benchmark_min_time has to stay first, because usage() prints kTimeFlags[0].lowest as that flag's
// limit.
constexpr TimeFlag kTimeFlags[] = {{"benchmark_min_time", 0.001},
                                   {"benchmark_min_warmup_time", 0.0}};

// The whole numbers the library reads, each with the least it can honour.
struct CountFlag {
  const char* name;
  // Inclusive, so a value equal to it is accepted.
  std::int32_t lowest;
  // Singular, as it follows the number in the message: "give 1 repetition or more".
  const char* unit;
};
// The lowest for v is the least 32-bit value, so only text that integer() cannot read is refused
// for it.
constexpr CountFlag kCountFlags[] = {{"benchmark_repetitions", 1, "repetition"},
                                     {"v", std::numeric_limits<std::int32_t>::min(), "level"}};

// The output formats the library has, and its units of time.
constexpr const char* kFormatFlags[] = {"benchmark_format", "benchmark_out_format"};
// Matched exactly, case included: "JSON" is refused.
constexpr const char* kFormats[] = {"console", "json", "csv"};
constexpr const char* kTimeUnits[] = {"ns", "us", "ms", "s"};

// Flags whose empty value, as an unset shell variable gives, would quietly
// run the whole study or keep no results.
constexpr const char* kNotEmptyFlags[] = {"benchmark_filter", "benchmark_out"};

// text read whole as the library reads a number, or nothing.
std::optional<double> decimal(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // On empty text strtod converts nothing and leaves end at the terminator, which would pass for a
  // valid 0, hence the separate test. "0.5s" stops at the s and is refused. "inf" and "nan" do
  // parse, so the caller has to test for finite values.
  if (text.empty() || *end != '\0') return std::nullopt;
  return value;
}

// text read whole as a 32-bit whole number, or nothing.
std::optional<std::int32_t> integer(const std::string& text) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  // Read wider than the result, so that 3000000000 arrives intact and fails the range test instead
  // of wrapping. Base 10 is fixed: "010" is ten, and "0x10" stops at the x.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE ||
      value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The items, as "a, b or c".
template <std::size_t count>
std::string choiceOf(const char* const (&items)[count]) {
  std::string choice;
  // The separator goes before each item but the first. With three items, i = 1 gets ", " as 2 < 3,
  // and i = 2 gets " or ", giving "console, json or csv".
  for (std::size_t i = 0; i < count; ++i)
    choice += std::string(i == 0 ? "" : i + 1 < count ? ", " : " or ") + items[i];
  return choice;
}

// The items, as "a, b and c".
std::string listOf(const std::vector<std::string>& items) {
  std::string list;
  // Two items give "a and b", one stands alone, and none gives an empty string.
  for (std::size_t i = 0; i < items.size(); ++i)
    list += (i == 0 ? "" : i + 1 < items.size() ? ", " : " and ") + items[i];
  return list;
}

// Whether value is one of items.
template <std::size_t count>
bool isOneOf(const std::string& value, const char* const (&items)[count]) {
  for (const char* item : items)
    if (value == item) return true;
  return false;
}

// Whether text is a list of key=value pairs, comma-separated, as the library
// reads --benchmark_context.
bool isKeyValueList(const std::string& text) {
  std::size_t start = 0;
  // Empty text has no pair to fail and is accepted. So is a trailing comma: after "a=1," start is
  // 4, the size, and the loop ends.
  while (start < text.size()) {
    // The last pair has no comma after it; min turns npos into the end of the text.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    // The first '=' has to come before this pair's comma. In "a,b=1" the comma is at 1 and the '='
    // at 3, so it belongs to the next pair and the text is refused. A missing '=' gives npos,
    // which fails the same way.
    if (text.find('=', start) >= comma) return false;
    start = comma + 1;
  }
  return true;
}

// text, its words wrapped to lines of 80 characters, each ended.
std::string wrapped(const std::string& text) {
  constexpr std::size_t kWidth = 80;
  // Extraction splits on any whitespace, so runs of spaces and line breaks in text come out as one
  // space or one line end.
  std::istringstream words(text);
  std::string all;
  std::string line;
  for (std::string word; words >> word;) {
    // The 1 is the space before the word. A word longer than the width is not split; the test for
    // an empty line keeps it from leaving a blank line ahead of it.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      all += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop adds a line only when the next word overflows it, so the last one is still pending
  // here.
  return all + line + "\n";
}

// Appends label and the items, comma-separated and wrapped under the first.
void appendList(std::ostringstream& out, const std::string& label,
                const std::vector<std::string>& items) {
  constexpr std::size_t kWidth = 80;
  // As wide as the label, so a line longer than this already holds an item, whether it began with
  // the label or with the indent.
  const std::string indent(label.size(), ' ');
  std::string line = label;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma is part of the item, so that it counts towards the width and cannot end up alone
    // on the next line.
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    if (line.size() > indent.size() && line.size() + 1 + item.size() > kWidth) {
      out << line << "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + item;
  }
  out << line << "\n";
}

}  // namespace

// Null means the variable is not set; one set to nothing gives an empty string, which flagValue
// treats as given.
const char* processEnvironment(const char* name) { return std::getenv(name); }

// Finds the setting in force for name and keeps both its value and the text it came from, for
// messages. The environment is consulted only if no argument matches, so even an empty --name=
// hides the variable.
std::optional<FlagValue> flagValue(int argc, const char* const* argv, const char* name,
                                   Environment environment) {
  // The '=' is part of the prefix, so benchmark_out does not match --benchmark_out_format=json,
  // and a bare --name without a value is not found.
  const std::string prefix = std::string("--") + name + "=";
  // Searched from the end, so the last of repeated flags wins; argv[0], the program's name, is
  // left out.
  for (int i = argc - 1; i >= 1; --i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
      return FlagValue{argv[i] + prefix.size(), argv[i]};
  std::string variable = name;
  // benchmark_min_time becomes BENCHMARK_MIN_TIME. The cast to unsigned char is needed because
  // toupper is undefined for negative values other than EOF.
  for (char& c : variable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* value = environment(variable.c_str()))
    return FlagValue{value, variable + "=" + value};
  return std::nullopt;
}

// Returns a sentence for the first setting refused, or nothing if all pass. Flags that are not
// given are skipped, and flags not named here are not looked at.
std::optional<std::string> checkArguments(int argc, const char* const* argv,
                                          Environment environment) {
  const auto given = [&](const char* name) { return flagValue(argc, argv, name, environment); };
  for (const TimeFlag& flag : kTimeFlags) {
    const std::optional<FlagValue> time = given(flag.name);
    if (!time) continue;
    const std::optional<double> seconds = decimal(time->value);
    // The empty optional is tested before it is read. Infinity would pass the comparison alone, so
    // isfinite has to refuse it.
    if (!seconds || !(std::isfinite(*seconds) && *seconds >= flag.lowest)) {
      std::ostringstream problem;
      // A stream prints the limits as 0.001 and 0, where std::to_string would write 0.001000.
      problem << time->given << " cannot be honoured: give a finite number of seconds, "
              << flag.lowest << " or more";
      return problem.str();
    }
  }
  for (const CountFlag& flag : kCountFlags) {
    const std::optional<FlagValue> count = given(flag.name);
    if (!count) continue;
    const std::optional<std::int32_t> value = integer(count->value);
    if (!value) return count->given + " is not a whole number";
    if (*value < flag.lowest)
      return count->given + " cannot be honoured: give " + std::to_string(flag.lowest) + " " +
             flag.unit + " or more";
  }
  for (const char* name : kFormatFlags) {
    const std::optional<FlagValue> format = given(name);
    if (format && !isOneOf(format->value, kFormats))
      return format->given + " is not a format: give " + choiceOf(kFormats);
  }
  if (const std::optional<FlagValue> unit = given("benchmark_time_unit"))
    if (!isOneOf(unit->value, kTimeUnits))
      return unit->given + " is not a unit of time: give " + choiceOf(kTimeUnits);
  if (const std::optional<FlagValue> context = given("benchmark_context"))
    if (!isKeyValueList(context->value))
      return context->given + " is not a list of key=value pairs, separated by commas";
  for (const char* name : kNotEmptyFlags) {
    const std::optional<FlagValue> flag = given(name);
    // Leaving the flag out is fine; only one that is given and empty is refused.
    if (flag && flag->value.empty())
      return flag->given + " is empty: give a value, or leave it out";
  }
  return std::nullopt;
}

// Gives 1 when the flag is absent or unreadable. The lower bound is not applied here, so a 0 comes
// back as 0 unless checkArguments has refused it first.
std::int32_t repetitions(int argc, const char* const* argv, Environment environment) {
  const std::optional<FlagValue> given =
      flagValue(argc, argv, "benchmark_repetitions", environment);
  const std::optional<std::int32_t> count = given ? integer(given->value) : std::nullopt;
  return count.value_or(1);
}

// The lists and counts are taken from the same tables and grids as the study's, so they follow a
// change there; the prose around them is fixed and has to be kept in step by hand.
std::string usage() {
  std::vector<std::string> methods;
  for (const Method& method : kMethods) methods.push_back(method.name);
  std::vector<std::string> inputs;
  for (Distribution distribution : kDistributions) inputs.push_back(nameOf(distribution));
  std::vector<std::string> sizes;
  for (std::int32_t n : studySizes()) sizes.push_back(std::to_string(n));
  std::vector<std::string> everyInput;
  for (std::int32_t n : everyInputSizes()) everyInput.push_back(std::to_string(n));
  std::vector<std::string> ladder;
  for (Distribution distribution : kLadderInputs) ladder.push_back(nameOf(distribution));
  std::vector<std::string> types;
  std::vector<std::string> otherTypes;
  // The lambda is instantiated once per element type, and the tag carries the type as its nested
  // ::type. A type with an empty name prefix is listed among the types but not among the others.
  forEachType([&](auto tag) {
    const char* type = kTypeName<typename decltype(tag)::type>;
    types.push_back(type);
    if (!namePrefix(type).empty()) otherTypes.push_back(type);
  });
  std::vector<std::string> alike;
  for (Distribution distribution : kDistributions)
    if (!variesBySample(distribution)) alike.push_back(nameOf(distribution));
  std::vector<std::string> typeInputs;
  for (Distribution distribution : kTypeInputs) typeInputs.push_back(nameOf(distribution));
  std::vector<std::string> typeSizes;
  for (std::int32_t n : kTypeSizes) typeSizes.push_back(std::to_string(n));
  // The least time of a grid, in whole minutes rounded up.
  const auto minutes = [](std::size_t benchmarks) {
    // For example, 130 benchmarks at 0.5 s take 65 s, or 1.08 minutes, shown as 2.
    return std::ceil(static_cast<double>(benchmarks) * kDefaultMinTime / 60);
  };
  // Both grids are built here only to be counted.
  const std::size_t benchmarks = studyGrid(Grid::kDefault).size();
  const std::size_t full = studyGrid(Grid::kFull).size();

  std::ostringstream out;
  out << "heapbench-study: times heapbench's two heap builds and its drain, the leaf\n"
         "searches of the literature that compare less (a bottom-up build, McDiarmid and\n"
         "Reed's build and a drain), each of them read plainly too, and the standard\n"
         "library's heap algorithms, on the same data, with Google Benchmark.\n"
         "\n"
         "Each benchmark is named <method>/<input>/<n> on doubles and\n"
         "<type>/<method>/<input>/<n> on the other types, and reports time_per_element,\n"
         "and comparisons_per_element and moves_per_element from a separate, counting run;\n"
         "the methods that follow the heap rules also report exchanges_per_element.\n";
  appendList(out, "  types:   ", types);
  appendList(out, "  methods: ", methods);
  appendList(out, "  inputs:  ", inputs);
  appendList(out, "  n:       ", sizes);
  std::ostringstream grids;
  // back() needs everyInputSizes() to give at least one size, and "up to" reads correctly only if
  // the largest comes last.
  grids << "By default the study runs, on doubles, every method on every input at n = "
        << listOf(everyInput) << " but on " << listOf(alike)
        << " (alike in every sample) at n = " << everyInput.back()
        << " only, and every method but the plain forms on " << listOf(ladder)
        << " at every n up to " << everyInput.back() << "; on " << listOf(otherTypes)
        << ", every method but the plain forms on " << listOf(typeInputs)
        << " at n = " << listOf(typeSizes) << ": " << benchmarks
        << " benchmarks, each timed for at least "
        << "--benchmark_min_time (" << kDefaultMinTime << " s unless given) besides preparing "
        << "its data and counting: at least " << minutes(benchmarks) << " minutes on one core, "
        << "and more where it prepares large inputs (docs/study.md says how long). " << kFullFlag
        << " runs the full grid, every method on every input at every n and type: " << full
        << " benchmarks, at least " << minutes(full) << " minutes.";
  // Wrapped after it is composed, since the lists and counts decide where its lines break.
  // wrapped() ends the last line, so the newline that follows makes a blank one.
  out << wrapped(grids.str())
      << "\n"
         "Most wanted:\n"
         "  heapbench-study --benchmark_filter='/rand15/66666$'\n"
         "      one input and one size: the filter is a regular expression on the names\n"
         "  heapbench-study --benchmark_out=study.json --benchmark_out_format=json\n"
         "      the whole study, its table on the console and its JSON in study.json\n"
         "  heapbench-study --benchmark_list_tests=true --benchmark_filter='^top_down/'\n"
         "      the names a filter selects, without running them\n"
         "  heapbench-study --benchmark_filter='/rand(15|31)/(66666|1048576)$' \\\n"
         "      --benchmark_repetitions=21 --benchmark_min_time=0.05 \\\n"
         "      --benchmark_enable_random_interleaving=true --benchmark_format=json > ratios.json\n"
         "      repetitions interleaved, for tools/study_ratios.py\n"
         "It refuses a --benchmark_min_time under "
      << kTimeFlags[0].lowest
      << " s or not finite, --benchmark_repetitions\n"
         "under 1, formats other than "
      << choiceOf(kFormats)
      << ", and an empty filter or output\n"
         "file, as flags or through the environment. It replaces --benchmark_out only\n"
         "with a run's whole results. On a terminal it shows on stderr how many\n"
         "benchmarks have run, of how many, the time taken and an estimate of the\n"
         "time left.\n"
         "\n"
         "Google Benchmark's flags:\n";
  return out.str();
}

std::string nothingRan(const std::optional<FlagValue>& filter, bool valid) {
  // With no filter given, the message shows the flag with an empty value.
  const std::string given = filter ? filter->given : "--benchmark_filter=";
  return "nothing ran: " + given + (valid ? " selects no benchmark" : " is not a valid expression");
}

// Describes why a requested path was not taken, or returns nothing if there was no problem. Any
// problem other than kNotRunHere is reported as an unknown name, so a new kind needs its own
// branch before that.
std::optional<std::string> pathProblem(const sift::PathChoice& choice) {
  using Problem = sift::PathChoice::Problem;
  if (choice.problem == Problem::kNone) return std::nullopt;
  std::string line = std::string(sift::kPathVariable) + "=" + choice.requested;
  if (choice.problem == Problem::kNotRunHere) return line + ": this CPU does not run that path";
  line += " names no path of this build, which has";
  // Each name brings its own leading space, continuing the sentence after "which has".
  for (sift::PathId path : sift::compiledPaths()) line += std::string(" ") + sift::nameOf(path);
  return line;
}

}  // namespace study
