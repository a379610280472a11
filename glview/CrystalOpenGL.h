#pragma once
// The crystal's scene drawn with OpenGL into the current context: every screen atom as a lit
// sphere (64 slices and stacks) in its colour, the block's edges and the origin's axis stubs as
// cylinders, and the bond sticks (CrystalScene.h gives where). The caller has made its context
// current and set the projection, the camera and the lights (InitializeOpenGL), and shows the
// picture afterwards.

class TCrystal;

// Clears the colour and depth buffers and draws the whole scene.
void DrawOpenGL(const TCrystal& crystal);
// The three axis stubs at the block's origin corner.
void DrawOriginOpenGL(const TCrystal& crystal);
// The bond sticks; nothing without bond rules.
void DrawBonds(const TCrystal& crystal);
// The context's set-up for a picture of width × height pixels showing a scene that fits in a
// sphere of sceneRadius [Å] about the origin: black background, a perspective camera on the
// +z axis looking at the origin, smooth shading, one light from the upper left front, colour
// driving the material, depth test and culling of back faces. The scene is scaled by `zoom`
// about its centre, the depth range widened to hold it.
void InitializeOpenGL(int width, int height, float sceneRadius, float zoom = 1);
// The radius [Å] of a sphere about the scene's origin that holds the block and its atoms.
float SceneRadius(const TCrystal& crystal);
