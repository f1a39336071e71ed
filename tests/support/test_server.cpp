#include "tests/support/test_server.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace tintaro::test {

const host::ShaderServer &testServer() {
    static host::ShaderServer *server = [] {
        host::Result<host::ShaderServer> started = host::startShaderServer(
            TINTARO_MODULE_PATH, std::shared_ptr<host::HostServices>(&testHost(), [](auto *) {}));
        if (!started) {
            std::fprintf(stderr, "cannot start the shader server: %s\n",
                         host::describe(started.error()).c_str());
            std::exit(EXIT_FAILURE);
        }
        // Never destroyed: instances may outlive static destructors of tests.
        return new host::ShaderServer(std::move(started).value());
    }();
    return *server;
}

const ShaderOps &ops() { return testServer().ops; }

Instance::Instance() : handle_(ops().create()) {
    if (handle_ == nullptr) {
        std::fputs("the module's create returned null\n", stderr);
        std::exit(EXIT_FAILURE);
    }
}

Instance::~Instance() {
    if (handle_ != nullptr) ops().destroy(handle_);
}

void *Instance::release() { return std::exchange(handle_, nullptr); }

std::vector<uint8_t> saveInstance(void *instance) {
    host::MemorySaveState saver;
    const SaveState state = saver.state();
    ops().save(instance, &state);
    return saver.bytes();
}

int32_t loadInstance(void *instance, std::span<const uint8_t> bytes, std::size_t *consumed) {
    host::MemoryLoadState loader(bytes);
    const LoadState state = loader.state();
    const int32_t result = ops().load(instance, &state);
    // The position is taken whatever the result, so a failed load also reports how far it read.
    if (consumed != nullptr) *consumed = loader.position();
    return result;
}

} // namespace tintaro::test

namespace tintaro::test {

int32_t enterShaderServer(int32_t version, GlobalLookup lookup, ShaderOps *ops) {
    const ServerEntry entry =
        testServer().module.findServer(host::shaderClassName, host::serverName);
    return entry(version, lookup, ops, nullptr);
}

void restoreShaderServer() {
    testHost().restoreDefaultServices();
    ShaderOps scratch{};
    if (enterShaderServer(serverInterfaceVersion, host::enterWith(testHost()), &scratch) !=
        serverOk) {
        std::fputs("the shader server refused the default services\n", stderr);
        std::exit(EXIT_FAILURE);
    }
}

} // namespace tintaro::test
