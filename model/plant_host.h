// What the plant model needs from its surroundings.
//
// The model is pure computation. Every step it makes (each assignment to a
// plant field, each test) begins with a polling point, `step()`, where the
// program may serve a key action that changes the plant in place; and two of
// its operations (the baseline capture and the design reset) also write to
// the screen. A host supplies both. Tests use a host that counts steps.
#pragma once

#include <string_view>

namespace corvale {

class PlantHost {
 public:
  virtual void step() = 0;                       // polling point that begins a step
  virtual void locate(int row, int col) = 0;     // 1-based screen position
  virtual void write_text(std::string_view text) = 0;
  virtual void clear_screen() = 0;

 protected:
  ~PlantHost() = default;
};

// A host for a program without a screen or keys: no polling point serves
// anything, and the screen writes go nowhere.
class SilentHost final : public PlantHost {
 public:
  void step() override {}
  void locate(int, int) override {}
  void write_text(std::string_view) override {}
  void clear_screen() override {}
};

// A host that does nothing but count polling points.
class CountingHost final : public PlantHost {
 public:
  long steps = 0;
  void step() override { ++steps; }
  void locate(int, int) override {}
  void write_text(std::string_view) override {}
  void clear_screen() override {}
};

}  // namespace corvale
