#pragma once

// The texts of the peer exchange that travel on the wire: both peers must use exactly these. The
// message types are integers on the wire (their names appear only in descriptions and logs); the
// dictionary keys and object kinds are the payloads' own texts.

#include <cstdint>

// Message types, as KesaNetworkMessage::type carries them.
enum KesaNetworkMessageType : int32_t {
    kKNPairingRequest = 0,             // peer-information dictionary of the requester
    kKNPairingDenied = 1,              // none
    kKNPairingAccepted = 2,            // offer dictionary (with a generated passcode when one was made)
    kKNExchangableObjectsRequest = 3,  // none
    kKNExchangableObjectsDelivery = 4, // offer dictionary, never with a generated passcode
    kKNPeerDownloadInformation = 5,    // array of the object-information dictionaries to be requested
    kPNObjectRequest = 6,              // one object-information dictionary, as offered
    kPNObjectDelivery = 7,             // the requested object itself
    kKNControlHandover = 8,            // none
    kKNPairingDocumentIdRequest = 9,   // none
    kKNPairingDocumentIdResponse = 10, // document-id dictionary
};

namespace kesanetwork {

// Peer information (type 0, and inside an offer); the document-id dictionary (type 10).
inline constexpr const char* kPairingDocumentIdKey = "kKesaNetworkPairingDocumentIdKey";
inline constexpr const char* kPairingHostNameKey = "kKesaNetworkPairingHostNameKey";
inline constexpr const char* kPairingDocumentPasscodeKey = "kKesaNetworkPairingDocumentPasscodeKey";

// The offer (types 2 and 4).
inline constexpr const char* kPairingObjectsKey = "kKesaNetworkPairingObjectsKey";
inline constexpr const char* kPairingPeerInfoKey = "kKesaNetworkPairingPeerInfoKey";
inline constexpr const char* kGeneratedDocumentPasscodeKey = "kKesaNetworkGeneratedDocumentPasscodeKey";

// One object-information dictionary of an offer.
inline constexpr const char* kExchangableObjectTypeKey = "kKesaNetworkExchangableObjectTypeKey";
inline constexpr const char* kExchangableObjectDescriptionKey = "kKesaNetworkExchangableObjectDescriptionKey";
inline constexpr const char* kUniqueIdExchangableObjectsKey = "kKesaNetworkUniqueIdExchangableObjectsKey";
inline constexpr const char* kModifiedExchangableObjectsKey = "kKesaNetworkModifiedExchangableObjectsKey";
inline constexpr const char* kObjectDateExchangableObjectsKey = "kKesaNetworkObjectDateExchangableObjectsKey";
inline constexpr const char* kImportHashExchangableObjectsKey = "kKesaNetworkImportHashExchangableObjectsKey";
inline constexpr const char* kExchangableObjectStatusInformationKey = "kKesaNetworkExchangableObjectStatusInformationKey";

// Object kinds (values of kExchangableObjectTypeKey).
inline constexpr const char* kObjectTypeActivityTypesName = "kKesaNetworkExchangableObjectTypeActivityTypesName";
inline constexpr const char* kObjectTypeEquipmentName = "kKesaNetworkExchangableObjectTypeEquipmentName";
inline constexpr const char* kObjectTypeActivityName = "kKesaNetworkExchangableObjectTypeActivityName";
inline constexpr const char* kObjectTypeAthleteLogName = "kKesaNetworkExchangableObjectTypeAthleteLogName";
inline constexpr const char* kObjectTypeStatusName = "kKesaNetworkExchangableObjectTypeStatusName";

// The status information dictionary (sets of ids shared as deleted).
inline constexpr const char* kStatusDeletedActivityIdsGlobalKey = "kKesaNetworkExchangableObjectStatusDeletedActivityIdsGlobalKey";
inline constexpr const char* kStatusDeletedEquipmentIdsGlobalKey = "kKesaNetworkExchangableObjectStatusDeletedEquipmentIdsGlobalKey";

} // namespace kesanetwork
