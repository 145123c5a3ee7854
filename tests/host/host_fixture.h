#pragma once
// A desktop connection (the dummy video driver in tests) and one window per test.
#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "host/host_test_hooks.h"

namespace hosttest {

class HostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::Init(), host::Status::kOk);
    host::WindowSpec spec;
    spec.viewWidth = kWidth;
    spec.viewHeight = kHeight;
    spec.title = "kq";
    ASSERT_EQ(host::CreateWindow(spec, window), host::Status::kOk);
    host::Event e;
    while (host::PollEvent(e)) {
    }
  }
  void TearDown() override {
    host::SetIdleCallback(nullptr);
    host::Shutdown();
  }

  // Every event waiting now, in order.
  std::vector<host::Event> Drain() {
    std::vector<host::Event> out;
    host::Event e;
    while (host::PollEvent(e)) out.push_back(e);
    return out;
  }

  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;
  host::WindowId window = host::kNoWindow;
};

}  // namespace hosttest
