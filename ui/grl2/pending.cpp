// No placeholders left in the graphics library: the textures (GRL2_InitTextures,
// G_fontTex, G_font2Tex, G_symbolTex, G_pictureTex) are built in grl2_tex.cpp.
