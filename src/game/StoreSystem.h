#pragma once
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

// Commits the store at the end of every frame and at quit.
class StoreSystem : public rut::EngineSystem {
public:
    explicit StoreSystem(rut::Store& store) : store_(store) {}
    void endFrame() override { store_.commit(); }
    void quit() override { store_.commit(); }

private:
    rut::Store& store_;
};
