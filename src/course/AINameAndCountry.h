#pragma once
#include <string>
#include <vector>

#include "platform/data/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

struct aiid {
    RUT_RECORD(aiid)
    std::string name;
    rut::Sprite flag;
};

// Draws the rival's display name and flag for each run.
class AINameAndCountry : public rut::Component {
    RUT_COMPONENT(AINameAndCountry)
public:
    static inline rut::Ref<AINameAndCountry> Instance;

    std::string names;  // every name, separated by commas
    std::vector<rut::Sprite> flags;
    std::vector<aiid> aiidlist;

    std::string getRandomName() const;
    rut::Sprite getRandomFlag() const;
    void FillList();

    void onCreate() override;
};
