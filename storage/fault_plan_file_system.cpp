// The file system of treskavine-faults, the program that the end-to-end
// fault tests run: the operating system's, behind fault injection
// (storage/fault_injection.h) when the environment variable TRESKAVINE_FAULT
// holds a fault plan. The plan is read here, once, at the first file
// operation. Built only with the tests; the shipped program links
// storage/process_file_system.cpp in its place.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "storage/fault_injection.h"
#include "storage/file_system.h"
#include "storage/power_cut.h"

namespace treskavine {

namespace {

class ProcessFileSystem {
 public:
  ProcessFileSystem() {
    const char* text = std::getenv("TRESKAVINE_FAULT");
    if (text == nullptr || *text == '\0') return;
    const std::optional<FaultPlan> plan = parseFaultPlan(text);
    if (!plan) {
      std::fprintf(stderr, "treskavine: TRESKAVINE_FAULT=%s is not a fault plan\n", text);
      std::exit(2);
    }
    plan_ = *plan;
    FileSystem* base = &native_;
    if (plan_.mode == FaultPlan::Mode::kPowerCut) {
      powerCut_ = std::make_unique<PowerCutFileSystem>(native_, plan_.path);
      base = powerCut_.get();
    }
    injector_ = std::make_unique<FaultInjectingFileSystem>(*base, plan_, powerCut_.get());
  }

  ~ProcessFileSystem() {
    if (!injector_ || plan_.mode != FaultPlan::Mode::kCount) return;
    if (std::FILE* out = std::fopen(plan_.path.c_str(), "w"); out != nullptr) {
      std::fprintf(out, "%llu\n", static_cast<unsigned long long>(injector_->operations()));
      std::fclose(out);
    }
  }

  FileSystem& get() {
    if (injector_) return *injector_;
    return native_;
  }

 private:
  NativeFileSystem native_;
  FaultPlan plan_;
  std::unique_ptr<PowerCutFileSystem> powerCut_;
  std::unique_ptr<FaultInjectingFileSystem> injector_;
};

}  // namespace

FileSystem& processFileSystem() {
  static ProcessFileSystem instance;
  return instance.get();
}

}  // namespace treskavine
