// Placeholders for the GRL2 textures until their loading is built.
#include <GLES2/gl2.h>

#include "ui/grl2/texture.h"

GRL2_TEXTURE G_fontTex, G_font2Tex, G_symbolTex, G_pictureTex;

// Only the GL names that the font lists bind: no texels yet.
void GRL2_InitTextures() {
    GRL2_TEXTURE* textures[] = {&G_fontTex, &G_font2Tex, &G_symbolTex, &G_pictureTex};
    for (GRL2_TEXTURE* t : textures) {
        GLuint name = 0;
        glGenTextures(1, &name);
        t->glName = name;
    }
}
