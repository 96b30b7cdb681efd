#pragma once
// The render targets the view draws into, found by name the first time they
// are needed and held (with a counted reference) for the library's lifetime.
// Each answers what the material system found: possibly nothing.
class ITexture;

ITexture* GetPowerOfTwoFrameBufferTexture();
ITexture* GetCameraTexture();
// Index 0 is "_rt_FullFrameFB", index N "_rt_FullFrameFBN".
ITexture* GetFullFrameFrameBufferTexture(int index);
ITexture* GetWaterReflectionTexture();
ITexture* GetWaterRefractionTexture();
ITexture* GetSmallBufferHDR0();
ITexture* GetSmallBufferHDR1();

// What is queued is drawn; then, unless "r_updaterefracttexture" is 0, the current render
// target is copied into the power-of-two frame-buffer texture, which becomes frame-buffer copy
// texture 0 for refracting materials drawn next.
void UpdateRefractTexture();
