// The channel between the studio and its panels: the scene one way, the
// committed block the other, whatever their size.
#include "host/studio/panel_exchange.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace tintaro::host;
using namespace tintaro::host::studio;

// Bigger than a socket's buffer: a side that waited for the other's end
// before reading would never see it.
constexpr std::size_t large = std::size_t{6} << 20;

TEST(PanelExchange, SceneAndBlockCrossWhole) {
    const Result<PanelChannel> channel = openPanelChannel();
    ASSERT_TRUE(channel.ok()) << describe(channel.error());
    std::string scene(large, ' ');
    for (std::size_t i = 0; i < scene.size(); ++i)
        scene[i] = static_cast<char>('a' + i % 26);
    std::vector<uint8_t> block(large);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);

    std::string sceneRead;
    std::thread panel([&] {
        const Result<std::string> read = readSceneFromStudio(channel->panel);
        if (read) sceneRead = *read;
        EXPECT_TRUE(sendBlockToStudio(channel->panel, block).ok());
    });
    ASSERT_TRUE(sendScene(channel->studio, scene).ok());
    std::vector<uint8_t> received;
    for (;;) {
        const Result<bool> more = receiveSome(channel->studio, received);
        ASSERT_TRUE(more.ok()) << describe(more.error());
        if (!*more) break;
        pollfd wait{channel->studio, POLLIN, 0};
        poll(&wait, 1, 1000);
    }
    panel.join();
    close(channel->studio);
    EXPECT_EQ(sceneRead, scene);
    EXPECT_EQ(received, block);
}

TEST(PanelExchange, CancelSendsNothingAndAGonePanelIsAnError) {
    const Result<PanelChannel> channel = openPanelChannel();
    ASSERT_TRUE(channel.ok());
    close(channel->panel); // the panel ended without a word, as on Cancel
    std::vector<uint8_t> received;
    const Result<bool> more = receiveSome(channel->studio, received);
    ASSERT_TRUE(more.ok());
    EXPECT_FALSE(*more);
    EXPECT_TRUE(received.empty());
    // Sending to it fails instead of raising SIGPIPE, which would end the studio.
    EXPECT_FALSE(sendScene(channel->studio, std::string(large, 'x')).ok());
    close(channel->studio);
}

} // namespace
