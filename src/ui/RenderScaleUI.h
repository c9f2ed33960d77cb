#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"

// The settings panel's picture-quality button: the 3D view's render scale, stored as
// "renderScale" (0 chosen from the measured frame time, else the share of the window's pixels
// along each side). Each click steps Auto, 100%, 75%, 50%.
class RenderScaleUI : public rut::Component {
    RUT_COMPONENT(RenderScaleUI)
public:
    rut::Ref<rut::Text> label;

    void RenderScaleClicked();
    void onEnable() override;

private:
    void refresh();
};
