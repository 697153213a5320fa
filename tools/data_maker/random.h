// The data maker's random numbers: splitmix64, so that the same seed gives
// the same bytes on every machine.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_RANDOM_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_RANDOM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace treskavine::datamaker {

// splitmix64: small, fast, and the same on every machine, which the
// standard distributions are not.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // REQUIRES: n > 0.
  std::uint32_t below(std::uint64_t n) { return static_cast<std::uint32_t>(next() % n); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
  }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_RANDOM_H_
