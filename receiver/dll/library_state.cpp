// The library's statics, one instance of each room's state, all in this
// one file so that their order in the image is chosen here.
#include "receiver/dll/library_state.h"

constinit ConfigState ConfigRoom;
constinit PortState PortRoom;
constinit RegistryState RegistryRoom;
constinit TunerState TunerRoom;
constinit CardState CardRoom;
constinit PacketState PacketRoom;
constinit DeliveryState DeliveryRoom;
