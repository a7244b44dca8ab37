// One line of the report on std::cerr, gathered in a buffer of its own and
// handed to the stream in one piece when the object ends, so that runs that
// share a log or a pipe cannot tear each other's lines. Use it as a temporary:
//   ReportLine() << label << milliseconds << "ms\n";
#pragma once

#include <ostream>
#include <streambuf>

class ReportLine {
 public:
  // Starts an empty line, formatted as std::cerr formats by default.
  ReportLine();
  // Writes the line to std::cerr with a single write.
  ~ReportLine();
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;

  // Appends value as std::cerr would print it.
  template <class T>
  ReportLine& operator<<(const T& value) {
    out_ << value;
    return *this;
  }

 private:
  // A fixed buffer, so that a line allocates nothing.
  class Buffer : public std::streambuf {
   public:
    Buffer();
    // Hands what was gathered to std::cerr and empties the buffer.
    void send();

   protected:
    int_type overflow(int_type c) override;

   private:
    // Longer than any line of the report; a longer one goes out in pieces.
    static constexpr int kCapacity = 128;
    char text_[kCapacity];
  };

  Buffer buffer_;
  std::ostream out_;
};
