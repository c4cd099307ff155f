// Every look and state of the widget classes, each as a small scene: a host
// of the scene's size holding the widget, brought into the state by the same mouse input a user
// would give. The picture tests compare the scenes drawn with a known font against checked-in
// pictures; kvtool draws them with a real font into one gallery picture for people to look at.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_master.h"

namespace kvscenes {

struct Scene {
  const char* name;   // file name of its picture, without extension
  const char* group;  // the class, in words: "button", "list box", ...
  const char* title;  // the state, in a few words
  int32_t width;
  int32_t height;
  void (*build)(c_GUIB_MasterWindow* host, c_GUIB_Environment* env);
};

// All scenes, grouped by class.
const Scene* Scenes(int* count);

// Puts the arrow pictures of the scroll bars (image keys 1 to 8) and the folder and file icons of
// the tree views (24 to 26) into the environment. The caption font is the environment's default
// font, set by the caller.
void PrepareEnvironment(c_GUIB_Environment* env);

// Draws the scene in a host of its own: the composed picture (its own reference), or null when
// the host cannot be made.
c_GUIB_Bitmap* Render(const Scene& scene, c_GUIB_Environment* env);

}  // namespace kvscenes
