target_sources(quellora_ui PRIVATE
    widgets/ElidedLabel.h
    widgets/ElidedLabel.cpp
    widgets/FlowLayout.h
    widgets/FlowLayout.cpp
    widgets/MultiSelectComboBox.h
    widgets/MultiSelectComboBox.cpp
    widgets/PageFrame.h
    widgets/PageFrame.cpp
    widgets/Prompts.h
    widgets/Prompts.cpp
    widgets/StyleKit.h
    widgets/StyleKit.cpp
    widgets/ThemeTokens.h
    widgets/ThemeTokens.cpp
    widgets/TypedSearch.h
    widgets/TypedSearch.cpp)
