// A widget with its object name set, as the panels create their controls.
#pragma once

template <typename T>
T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}
