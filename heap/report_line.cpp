#include "heap/report_line.h"

#include <iostream>
#include <locale>

ReportLine::Buffer::Buffer() { setp(text_, text_ + kCapacity); }

void ReportLine::Buffer::send() {
  std::cerr.write(pbase(), pptr() - pbase());
  setp(text_, text_ + kCapacity);
}

ReportLine::Buffer::int_type ReportLine::Buffer::overflow(int_type c) {
  send();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

ReportLine::ReportLine() : out_(&buffer_) {
  // The report's numbers never depend on the user's locale.
  out_.imbue(std::locale::classic());
}

ReportLine::~ReportLine() { buffer_.send(); }
