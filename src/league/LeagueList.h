#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

// The board's scrolling window. Every child of `content` stands at the height its child position
// gives (child 0 at the bottom, one pitch per place); rows outside the window are switched off so
// they neither draw nor show in traces; a drag scrolls the list within its ends.
class LeagueList : public rut::Component, public rut::PointerHandler {
    RUT_COMPONENT(LeagueList)
public:
    rut::Ref<rut::RectTransform> content;
    float rowPitch = 210;
    float firstRowY = -240;  // the height of child 0 in the content
    float lowestContentY = -19820;
    float highestContentY = 840;

    // Places the rows and switches off those out of the window; runs at the end of every frame.
    void layout();

    void onLateFrame() override;
    void onPointerDown(const rut::PointerEvent& e) override;
    void onDrag(const rut::PointerEvent& e) override;
};
