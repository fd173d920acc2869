// Product handlers of the two product tables (WX_HANDLER).
#pragma once
#include <cstdint>

// XM products.
void WX_NexradHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void WX_MetarHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void WX_TafHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void WX_TfrHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
// The TFR document of the card ("/media/card/TFR.xml") through WX_TfrHandler.
void WX_LoadTfrFile();
// The bytes the closing-tag searches of the last TFR document examined (the
// reader's work, which its budgets hold linear in the document's size).
uint64_t WX_TfrSearchWork();
void WX_LightningHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void WX_WindsHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
// FIS-B products.
void FISB_NexradHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void FISB_MetarHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void FISB_TafHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void FISB_GraphicsHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
void FISB_GndStnHandler(const uint8_t* stamp, const uint8_t* data, int32_t length);
