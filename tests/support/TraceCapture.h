// Captures the trace output (stderr, UTF-8) of a block of code.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace fixture {

class TraceCapture {
 public:
  TraceCapture() { testing::internal::CaptureStderr(); }
  ~TraceCapture() {
    if (!m_done) testing::internal::GetCapturedStderr();
  }
  std::string Text() {
    if (!m_done) {
      m_text = testing::internal::GetCapturedStderr();
      m_done = true;
    }
    return m_text;
  }
  bool Contains(const char8_t* utf8) { return Text().find(reinterpret_cast<const char*>(utf8)) != std::string::npos; }

 private:
  bool m_done = false;
  std::string m_text;
};

}  // namespace fixture
