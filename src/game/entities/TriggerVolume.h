// Base of the touch volumes of a level: a brush model that traces report without being blocked.
#pragma once

#include "entities/Entity.h"

class TriggerVolume : public Entity
{
public:
    TriggerVolume(String model, int id);
    void Update(float) override {}
};
