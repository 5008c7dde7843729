#pragma once

// What a process showing the program's window sets first, once its application object exists:
// the names the desktop and the settings know it by, the Russian locale with Qt's own texts
// (dialog buttons, the date picker) in Russian, the font, the Material style and the size of
// the scene graph's shared texture for small images. The program and the benchmarks that
// measure its window share it.
void setUpApplication();
