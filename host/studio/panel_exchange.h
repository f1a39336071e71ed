// The channel between the studio and a panel it opens in a child process
// (`tintaro-host panel SCENE.json --surface NAME --exchange FD`): a stream
// socket, so that no copy of the scene is written anywhere.
//
//   studio -> panel  the scene as it is in the studio (StudioModel::
//                    editableText), then the end of the studio's sending
//   panel -> studio  on OK the shader's committed data block, nothing on
//                    Cancel; then the panel exits
//
// The panel reads the scene where it would read the file (SCENE.json names
// the window and the folder presets are found from) and writes nothing else.
// The studio takes the block as outside data: it checks it before use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host::studio {

// ---- the studio's side ----

struct PanelChannel {
    int studio = -1; // kept by the studio
    int panel = -1;  // given to the child as its FD, closed by the studio once it started
};
// Both ends close on exec; the child gets its end by a dup2.
Result<PanelChannel> openPanelChannel();
// Sends the scene and ends the studio's sending; an error when the panel is gone.
Result<void> sendScene(int fd, std::string_view text);
// Appends what the panel has sent so far to block, without waiting (the
// descriptor is made non-blocking): true while the panel may send more,
// false once it closed its end. An error when reading fails or the panel
// sends more than a scene file may hold (maxTextFileBytes), as either side.
Result<bool> receiveSome(int fd, std::vector<uint8_t> &block);

// ---- the panel's side ----

// The scene the studio sent on fd, up to the end of its sending.
Result<std::string> readSceneFromStudio(int fd);
// Hands the committed block back on fd and closes it.
Result<void> sendBlockToStudio(int fd, std::span<const uint8_t> block);

} // namespace tintaro::host::studio
