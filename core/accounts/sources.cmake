target_sources(quellora_core PRIVATE
    accounts/UserRecord.h
    accounts/ActingUser.h
    accounts/ActingUser.cpp
    accounts/PortalLocks.h
    accounts/PortalLocks.cpp
    accounts/UserStore.h
    accounts/UserStore.cpp
    accounts/SchoolRegistration.h
    accounts/SchoolRegistration.cpp
    accounts/AccountSettings.h
    accounts/AccountCarryOver.h
    accounts/AccountCarryOver.cpp
    accounts/DeskUsername.h
    accounts/DeskUsername.cpp
    accounts/SessionChanges.h
    accounts/SessionChanges.cpp)
