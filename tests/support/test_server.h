// The real tintaro.p, loaded once per test process against the stand-in host.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/host_abi.h"
#include "host/loader/shader_server.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {

// The shader server of the built tintaro.p, started on first use through
// startShaderServer with testHost(); a failure to start ends the process with the reason.
// Stays loaded until the process ends.
const host::ShaderServer &testServer();
// Shorthand for testServer().ops.
const ShaderOps &ops();

// An instance made by the module's create that the module's destroy releases.
class Instance {
  public:
    Instance();
    explicit Instance(void *adopted) : handle_(adopted) {}
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    Instance(Instance &&other) noexcept : handle_(other.release()) {}
    ~Instance();

    void *get() const { return handle_; }
    // Gives up ownership: the caller destroys the instance.
    void *release();

  private:
    void *handle_;
};

// The bytes that the module's save writes for instance (mode 0).
std::vector<uint8_t> saveInstance(void *instance);
// Runs the module's load on instance over bytes (mode 0); the load's result.
// consumed, when given, receives the number of bytes the load read.
int32_t loadInstance(void *instance, std::span<const uint8_t> bytes,
                     std::size_t *consumed = nullptr);

} // namespace tintaro::test

#include "module/instance.h"

namespace tintaro::test {

// The module's record behind an instance handle (same compiler, same layout).
using tintaro::recordOf;

// Calls the shader server's entry of the test module again with these arguments.
int32_t enterShaderServer(int32_t version, GlobalLookup lookup, ShaderOps *ops);
// Puts testHost()'s default services back and enters the shader server
// with them, so that the module holds them again.
void restoreShaderServer();

} // namespace tintaro::test
