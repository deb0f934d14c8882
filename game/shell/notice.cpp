// notice.cpp -- the scene shown when the chosen song cannot be loaded: the error image revealed
// from under the paper, then back to the title.
#include "shell/shell.h"

NoticeState noticeState;

void NoticeInit() { noticeState = NoticeState{}; }

void NoticeStep() {
  const int c = noticeState.frame;
  kit::DrawImage(256, 320, Assets.error, true);
  if (c < 32) {
    kit::SetBlend(kit::BlendAlpha, (31 - c) * 4);
    kit::DrawImageStretched(0, 0, kScreenWidth, kScreenHeight, BurnFrames[kBurnFrameCount - 1],
                            true);
    kit::SetBlend(kit::BlendOpaque, 0);
  }
  if (c >= kNoticeLastFrame) SceneCode = SceneTitleInit;
  noticeState.frame = c + 1;
}
